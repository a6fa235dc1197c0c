#include "core/y/d.h"
