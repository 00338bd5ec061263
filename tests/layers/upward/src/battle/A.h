#pragma once
#include "deploy/B.h"  // folders of one rank do not use each other
#include "flow/Screen.h"
