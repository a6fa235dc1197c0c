#include "ui/base/e.h"
#include "ui/notes/b.h"
