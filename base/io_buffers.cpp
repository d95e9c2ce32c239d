/*
 * Defines the shared buffer record; as a global it starts zeroed, every pointer null.
 */
#include "base/io_buffers.h"

IoBuffersData IoBuffers;
