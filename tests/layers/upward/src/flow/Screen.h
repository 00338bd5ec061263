#pragma once
#include "app/Front.h"  // a game folder reaching up for the front end
#include "platform/High.h"
