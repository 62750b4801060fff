/* Library interface 2: an algorithm library that describes its own data and works in memory that the host provides.
 *
 * A library exports the ten functions below by name. Each returns 0 for success and a code of the library's own
 * otherwise. The threading rules are those of interface 1. The effects run libraries whose samples are 32-bit floats
 * and whose groups all have one frame length. */
#ifndef QEL_COMP_INTERFACE_H
#define QEL_COMP_INTERFACE_H

#include <assert.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The buffers of each group, and so the most channels that its descriptor may declare. */
enum { QEL_COMP_INPUTS = 3, QEL_COMP_REFERENCES = 2, QEL_COMP_OUTPUTS = 2 };

/* The types of a parameter. */
enum { QEL_COMP_PARAM_INT32 = 1, QEL_COMP_PARAM_UINT32 = 2, QEL_COMP_PARAM_FLOAT = 3 };

/* The host reads only the size, and copies the whole record into every buffer. */
typedef struct qel_comp_sample_format {
    uint32_t library_use_0;
    uint32_t sample_size; /* bytes */
    uint32_t library_use_1[2];
} qel_comp_sample_format;

/* Describes one group of channels. It belongs to the library and must last as long as that is loaded. */
typedef struct qel_comp_data_desc {
    const char* name; /* "input", "reference" or "output", in any letter case; the host skips other names */
    qel_comp_sample_format format;
    uint8_t library_use_0[8];
    uint32_t channels;
    uint32_t sample_rate; /* Hz */
    uint32_t frame_length;
    uint32_t library_use_1;
} qel_comp_data_desc;

/* What a library says about itself. It lists "input" and, if it wants one, "reference" among its inputs, and "output"
 * among its outputs. */
typedef struct qel_comp_info {
    uint8_t library_use[32];
    uint32_t memory_size[2]; /* bytes */
    uint32_t input_count;
    uint32_t reserved_0;
    const qel_comp_data_desc* inputs;
    uint32_t output_count;
    uint32_t reserved_1;
    const qel_comp_data_desc* outputs;
} qel_comp_info;

/* One channel's block. */
typedef struct qel_comp_buffer {
    qel_comp_sample_format format;
    uint32_t frame_length;
    uint32_t reserved;
    void* samples;
} qel_comp_buffer;

/* The blocks that the host made for one descriptor. */
typedef struct qel_comp_data_group {
    const char* name;
    uint32_t channels;
    uint32_t reserved;
    qel_comp_buffer* buffers;
} qel_comp_data_group;

/* One named value or array: read by the library for a set, written by it for a get. */
typedef struct qel_comp_param {
    const char* name;
    uint32_t type;
    uint32_t element_size; /* always 4 */
    uint8_t library_use[8];
    uint32_t count;
    uint32_t reserved;
    void* data;
} qel_comp_param;

/* One instance: the two zeroed blocks of memory that the library asked for, null where it asked for no bytes. */
typedef struct qel_comp_context {
    void* memory[2];
} qel_comp_context;

static_assert(sizeof(qel_comp_data_desc) == 48 && offsetof(qel_comp_data_desc, format.sample_size) == 12 &&
                  offsetof(qel_comp_data_desc, channels) == 32 && offsetof(qel_comp_data_desc, frame_length) == 40,
              "layout of qel_comp_data_desc");
static_assert(sizeof(qel_comp_info) == 72 && offsetof(qel_comp_info, memory_size) == 32 &&
                  offsetof(qel_comp_info, input_count) == 40 && offsetof(qel_comp_info, inputs) == 48 &&
                  offsetof(qel_comp_info, output_count) == 56 && offsetof(qel_comp_info, outputs) == 64,
              "layout of qel_comp_info");
static_assert(sizeof(qel_comp_buffer) == 32 && offsetof(qel_comp_buffer, frame_length) == 16 &&
                  offsetof(qel_comp_buffer, samples) == 24,
              "layout of qel_comp_buffer");
static_assert(sizeof(qel_comp_data_group) == 24 && offsetof(qel_comp_data_group, channels) == 8 &&
                  offsetof(qel_comp_data_group, buffers) == 16,
              "layout of qel_comp_data_group");
static_assert(sizeof(qel_comp_param) == 40 && offsetof(qel_comp_param, type) == 8 &&
                  offsetof(qel_comp_param, count) == 24 && offsetof(qel_comp_param, data) == 32,
              "layout of qel_comp_param");
static_assert(sizeof(qel_comp_context) == 16, "layout of qel_comp_context");

int32_t qel_get_comp_info(qel_comp_info* info);
int32_t qel_comp_alloc(qel_comp_context* context, void* reserved);
int32_t qel_comp_dealloc(qel_comp_context* context);
/* Takes one block of every input group. The host calls qel_comp_result next, whatever this returned. */
int32_t qel_comp_process(uint64_t group_count, qel_comp_data_group* inputs, qel_comp_context* context);
/* Fills one block of every output group. */
int32_t qel_comp_result(uint64_t group_count, qel_comp_data_group* outputs, qel_comp_context* context);
int32_t qel_comp_params_set(qel_comp_param* param, qel_comp_context* context);
int32_t qel_comp_params_get(qel_comp_param* param, qel_comp_context* context);

/* The host requires these three, but never calls them. */
int32_t qel_get_interface_version(void);
int32_t qel_comp_result_info(void);
int32_t qel_comp_params_info(void);

#ifdef __cplusplus
}
#endif

#endif
