#include "engine/decrypt.h"
