/* Every shell test program that shows windows has an X server of its own. */
#include "xvfb.h"

static testing::Environment *const xvfb = testing::AddGlobalTestEnvironment(new XvfbEnvironment);
