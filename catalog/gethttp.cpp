#include "gethttp.h"
