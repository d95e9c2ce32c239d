// What the engine and the main dialog share about a run's progress. It sits in the base because
// the block layer, the overwrite question, the meter and the dialog's timer all read it.
#pragma once

#include <cstdint>

struct ProgressStateData {
    uint32_t bytesDone;     // output of this run in whole output blocks; a file's last one not
    uint32_t bytesAtUpdate; // bytesDone when the meter last moved
    int meterShown;         // the meter is up and draws the status text in place of the line
    uint32_t timerId;       // the meter-delay timer, 0 when none is set
    int running;            // an extraction run is under way
    int abortChosen;        // the user chose to abort from a dialog command; the next poll, the
                            // end of the entry or the end of the walk ends the run
};
extern ProgressStateData ProgressState;
