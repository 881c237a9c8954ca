#pragma once

// The recovery files' folder and their removal live with the settings, so that the flown task
// below the flight computer finds them too.
#include "config/settings/RecoveryPath.h"
