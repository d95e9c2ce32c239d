/*
 * The shared IoBuffers record, zero-initialised as a static-storage global.
 */
#include "engine/io_buffers.h"

IoBuffersData IoBuffers;
