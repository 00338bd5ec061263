#pragma once
#include "flow/Screen.h"
