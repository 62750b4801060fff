// The sample-rate converter of qel_src.dll: one channel, in blocks of a fixed length, in both directions. Each
// direction has its own state and is used by one thread at a time. Converting allocates nothing.
#pragma once

#include <cstdint>
#include <memory>

#ifdef qel_src_EXPORTS
#define QEL_SRC_API __declspec(dllexport)
#else
#define QEL_SRC_API __declspec(dllimport)
#endif

namespace qel_src {

class QEL_SRC_API SRC {
public:
    // The frame counts are the lengths of one block on either side. No exception leaves the DLL, which has a run time
    // of its own: a converter that could not be made fails every call instead.
    SRC(float in_rate, int32_t in_frames, float out_rate, int32_t out_frames) noexcept;
    ~SRC();

    // Both convert at most one block into `out`, which has room for one block of the other side, and return 0. On
    // failure they produce no frames and return another value. They only read `in`.
    int32_t input_resample_process_2(float* in, int32_t in_frames, float* out, int32_t* out_frames) noexcept;
    int32_t output_resample_process_2(float* in, int32_t in_frames, float* out, int32_t* out_frames) noexcept;

private:
    class direction;

    std::unique_ptr<direction> forward_;   // From the input rate to the output rate.
    std::unique_ptr<direction> backward_;  // And back.
};

}  // namespace qel_src
