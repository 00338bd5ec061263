#pragma once
#include "platform/High.h"  // the base reaching up for the engine
