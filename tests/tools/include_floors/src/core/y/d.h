#include "core/x/c.h"
