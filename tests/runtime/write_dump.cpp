// Records the samples 1 to 1001 into "dump.raw" in the current directory, flushing after every seventh.
#include "runtime/wav_recorder.h"

int main() {
    qel::wav_recorder<int16_t> recorder(L"dump.wav", qel::make_wav_format<int16_t>(1, 16000));
    for (int16_t sample = 1; sample <= 1001; ++sample) {
        recorder.write_interleaved({&sample, 1});
        if (sample % 7 == 0) recorder.flush();
    }
}
