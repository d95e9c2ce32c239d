// Unpacks the program's message table for host tests, the way start-up does: into a zero-filled
// block of its full size, the texts turned from OEM to ANSI, the template left alone.
#pragma once

// Idempotent; also allocates MessageTable.formatBuffer.
void LoadMessageTableForTests();
