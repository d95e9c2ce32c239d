// One extraction run over the whole attached archive: the run's recovery point, and the strictly
// sequential walk that reads one signature after another and acts on each record.
#pragma once

// Answers 0 when the walk came to its end, JUMP_CANCEL when the user chose Cancel at the overwrite
// question, JUMP_ABORT after any other failure or abort. Never fails in any other way.
int RunExtraction();
