#pragma once
#include "flow/Screen.h"
#include "battle/A.h"
#include <string>
