#include "modCap.h"
