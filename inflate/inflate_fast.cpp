#include "inflate/inflate_fast.h"
