// A real echo canceller behind library interface 1, to stand in for the outside ones: SpeexDSP's adaptive filter on one
// microphone and one reference. It cancels nothing unless the two arrive aligned.

#include <speex/speex_echo.h>

#include "qel/media_interface.h"

namespace {

constexpr int block_frames = 256;
constexpr int filter_frames = 2048;  // 128 ms of delay and reverberation.

SpeexEchoState* state_of(const qel_media_handle* handle) {
    return static_cast<SpeexEchoState*>(handle->instance);
}

}  // namespace

int32_t qel_get_dll_information(qel_dll_information* information) {
    *information = {.identification = {}, .input_channels = 1, .reference_channels = 1, .output_channels = 1};
    return 0;
}

int32_t qel_media_intf_alloc(qel_media_handle* handle) {
    handle->instance = speex_echo_state_init(block_frames, filter_frames);
    int rate_hz = 16000;
    return speex_echo_ctl(state_of(handle), SPEEX_ECHO_SET_SAMPLING_RATE, &rate_hz);
}

// It has no parameters.
int32_t qel_media_intf_params_set(qel_media_param*, qel_media_handle*) {
    return 1;
}

int32_t qel_media_intf_params_get(qel_media_param*, qel_media_handle*) {
    return 1;
}

int32_t qel_media_intf_process(qel_media_buffer* inputs, qel_media_buffer* references, qel_media_buffer* outputs,
                               qel_media_handle* handle) {
    speex_echo_cancellation(state_of(handle), inputs[0].samples, references[0].samples, outputs[0].samples);
    return 0;
}

int32_t qel_media_intf_dealloc(qel_media_handle* handle) {
    speex_echo_state_destroy(state_of(handle));
    handle->instance = nullptr;
    return 0;
}
