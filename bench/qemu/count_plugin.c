/*
 * A qemu-user plugin that counts the guest ARM instructions executed between
 * the benchmarks' instrumentation markers (CALLGRIND_START_INSTRUMENTATION /
 * CALLGRIND_STOP_INSTRUMENTATION), so that the ARM count covers exactly what
 * callgrind counts on the host.
 *
 *   qemu-arm -plugin count_plugin.so BENCH ARGS...
 *
 * prints "arm instructions: N in K intervals" on stderr at exit. Every
 * instruction of a translated block is counted, including those whose
 * condition fails: each takes its cycle on the processor too.
 *
 * A valgrind client request on ARM is a fixed sequence of five instructions
 * (four rotations of r12 that leave it unchanged, then orr r10, r10, r10).
 * The plugin cannot read registers, so it cannot tell a start request from a
 * stop: the first request starts counting, the next stops it, and so on. The
 * benchmarks issue no other client requests while they count.
 *
 * qemu ships no header for its plugin interface: the few functions and types
 * used here are declared as the interface (version 1) defines them.
 */
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
typedef struct qemu_info_t qemu_info_t;  /* not read */

enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void *userdata);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb *tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void *userdata);
void qemu_plugin_register_vcpu_insn_exec_cb(struct qemu_plugin_insn *insn, qemu_plugin_vcpu_udata_cb_t cb,
                                            enum qemu_plugin_cb_flags flags, void *userdata);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *tb, size_t idx);
const void *qemu_plugin_insn_data(const struct qemu_plugin_insn *insn);
size_t qemu_plugin_insn_size(const struct qemu_plugin_insn *insn);

#define EXPORT __attribute__((visibility("default")))
EXPORT int qemu_plugin_version = 1;

/* The client request sequence, as little-endian ARM words. */
static const uint32_t REQUEST[] = {
    0xE1A0C1EC, /* mov r12, r12, ror #3 */
    0xE1A0C6EC, /* mov r12, r12, ror #13 */
    0xE1A0CEEC, /* mov r12, r12, ror #29 */
    0xE1A0C9EC, /* mov r12, r12, ror #19 */
    0xE18AA00A, /* orr r10, r10, r10 */
};
enum { REQUEST_LENGTH = sizeof REQUEST / sizeof REQUEST[0] };

/* The benchmarks run their measured code on one thread. */
static bool counting;
static uint64_t count;
static uint64_t intervals;

static uint32_t word_of(const struct qemu_plugin_insn *insn) {
    uint32_t word = 0;
    if (qemu_plugin_insn_size(insn) == sizeof word) memcpy(&word, qemu_plugin_insn_data(insn), sizeof word);
    return word;
}

/* A block without a request: its instructions, counted when on. */
static void block_executed(unsigned int vcpu, void *userdata) {
    (void)vcpu;
    if (counting) count += (uintptr_t)userdata;
}

static void insn_executed(unsigned int vcpu, void *userdata) {
    (void)vcpu;
    (void)userdata;
    if (counting) ++count;
}

static void request_executed(unsigned int vcpu, void *userdata) {
    (void)vcpu;
    (void)userdata;
    counting = !counting;
    if (counting) ++intervals;
}

static void block_translated(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    bool has_request = false;
    for (size_t i = 0; i + REQUEST_LENGTH <= n && !has_request; ++i) {
        size_t k = 0;
        while (k < REQUEST_LENGTH && word_of(qemu_plugin_tb_get_insn(tb, i + k)) == REQUEST[k]) ++k;
        has_request = k == REQUEST_LENGTH;
    }
    if (!has_request) {
        qemu_plugin_register_vcpu_tb_exec_cb(tb, block_executed, QEMU_PLUGIN_CB_NO_REGS, (void *)(uintptr_t)n);
        return;
    }
    /* Instruction by instruction, so that the request toggles at its place. */
    for (size_t i = 0; i < n; ++i) {
        struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, i);
        const bool last_of_request = i >= REQUEST_LENGTH - 1 && word_of(insn) == REQUEST[REQUEST_LENGTH - 1] &&
                                     word_of(qemu_plugin_tb_get_insn(tb, i - 1)) == REQUEST[REQUEST_LENGTH - 2];
        qemu_plugin_register_vcpu_insn_exec_cb(insn, last_of_request ? request_executed : insn_executed,
                                               QEMU_PLUGIN_CB_NO_REGS, NULL);
    }
}

static void at_exit(qemu_plugin_id_t id, void *userdata) {
    (void)id;
    (void)userdata;
    fprintf(stderr, "arm instructions: %llu in %llu intervals\n", (unsigned long long)count,
            (unsigned long long)intervals);
}

EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc, char **argv) {
    (void)info;
    (void)argc;
    (void)argv;
    qemu_plugin_register_vcpu_tb_trans_cb(id, block_translated);
    qemu_plugin_register_atexit_cb(id, at_exit, NULL);
    return 0;
}
