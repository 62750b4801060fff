/* Library interface 1: an algorithm library that works on blocks of 16-bit samples.
 *
 * A library exports the six functions below by name. Each returns 0 for success and a code of the library's own
 * otherwise. The host never overlaps two calls on one handle, but makes them from different threads; process runs on
 * a real-time thread and must not block. */
#ifndef QEL_MEDIA_INTERFACE_H
#define QEL_MEDIA_INTERFACE_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The buffers that process is given, and so the most channels that a library may declare. */
enum { QEL_MEDIA_INPUTS = 3, QEL_MEDIA_REFERENCES = 2, QEL_MEDIA_OUTPUTS = 1 };

/* The mode that the host puts into a handle before alloc. */
enum { QEL_MEDIA_MODE_PROCESS = 1 };

/* One channel's block. */
typedef struct qel_media_buffer {
    int16_t* samples;
    uint16_t frame_length;
    uint16_t sample_rate; /* Hz; the low 16 bits of a higher rate */
    uint32_t reserved;
} qel_media_buffer;

/* One named value: written by the host for a set, by the library for a get. A set may write back what it took. */
typedef struct qel_media_param {
    const char* name;
    float value;
    uint32_t reserved;
} qel_media_param;

/* One instance of the library. The host fills the mode and the channel counts and zeroes the rest. */
typedef struct qel_media_handle {
    uint32_t mode;
    uint8_t input_channels;
    uint8_t reference_channels;
    uint8_t output_channels;
    uint8_t reserved;
    void* instance;          /* set by alloc, cleared by dealloc */
    uint8_t instance_number; /* this and the following bytes are the library's own */
    uint8_t library_use[7];
} qel_media_handle;

/* What a library says about itself. The host reads the low 8 bits of the three counts. */
typedef struct qel_dll_information {
    uint32_t identification[12];
    uint32_t input_channels;
    uint32_t reference_channels;
    uint32_t output_channels;
} qel_dll_information;

static_assert(sizeof(qel_media_buffer) == 16 && offsetof(qel_media_buffer, frame_length) == 8 &&
                  offsetof(qel_media_buffer, sample_rate) == 10,
              "layout of qel_media_buffer");
static_assert(sizeof(qel_media_param) == 16 && offsetof(qel_media_param, value) == 8, "layout of qel_media_param");
static_assert(sizeof(qel_media_handle) == 24 && offsetof(qel_media_handle, input_channels) == 4 &&
                  offsetof(qel_media_handle, instance) == 8 && offsetof(qel_media_handle, instance_number) == 16,
              "layout of qel_media_handle");
static_assert(sizeof(qel_dll_information) == 60 && offsetof(qel_dll_information, input_channels) == 48,
              "layout of qel_dll_information");

int32_t qel_get_dll_information(qel_dll_information* information);
int32_t qel_media_intf_alloc(qel_media_handle* handle);
int32_t qel_media_intf_params_set(qel_media_param* param, qel_media_handle* handle);
int32_t qel_media_intf_params_get(qel_media_param* param, qel_media_handle* handle);
/* Turns one block of every input and reference channel into one block of output. */
int32_t qel_media_intf_process(qel_media_buffer* inputs, qel_media_buffer* references, qel_media_buffer* outputs,
                               qel_media_handle* handle);
int32_t qel_media_intf_dealloc(qel_media_handle* handle);

#ifdef __cplusplus
}
#endif

#endif
