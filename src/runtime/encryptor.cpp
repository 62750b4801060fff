#include "runtime/encryptor.h"

#include <bcrypt.h>

#include <array>
#include <cstring>
#include <memory>
#include <optional>

#include "dump_key.h"
#include "runtime/log.h"

namespace qel {
namespace {

constexpr ULONG modulus_bytes = 64;
constexpr uint32_t seed_bits = 0x7FFF7FFF;

struct public_key_blob {
    BCRYPT_RSAKEY_BLOB header{BCRYPT_RSAPUBLIC_MAGIC, 8 * modulus_bytes, sizeof exponent, modulus_bytes, 0, 0};
    uint8_t exponent[3]{1, 0, 1};
    std::array<uint8_t, modulus_bytes> modulus = dump_key_modulus;
};

// Without the padding at the end of the struct.
constexpr ULONG public_key_blob_bytes = offsetof(public_key_blob, modulus) + modulus_bytes;

using seed_block = std::array<UCHAR, modulus_bytes>;

void close_provider(BCRYPT_ALG_HANDLE provider) {
    BCryptCloseAlgorithmProvider(provider, 0);
}

bool succeeded(NTSTATUS status, const char* call) {
    if (BCRYPT_SUCCESS(status)) return true;
    qel_log(log_level::warn, "[qel_encryptor] error 0x%x returned by %s\n", static_cast<unsigned>(status), call);
    return false;
}

std::optional<uint32_t> draw_seed() {
    uint32_t seed = 0;
    const NTSTATUS status =
        BCryptGenRandom(nullptr, reinterpret_cast<UCHAR*>(&seed), sizeof seed, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (BCRYPT_SUCCESS(status)) return seed & seed_bits;
    qel_log(log_level::warn, "[qel_encryptor] error 0x%x returned by BCryptGenRandom, so no dump is written\n",
            static_cast<unsigned>(status));
    return std::nullopt;
}

bool encrypt_with(BCRYPT_KEY_HANDLE key, uint32_t seed, seed_block& block) {
    ULONG size = 0;
    const auto encrypt_into = [&](UCHAR* output, ULONG room) {
        return BCryptEncrypt(key, reinterpret_cast<UCHAR*>(&seed), sizeof seed, nullptr, nullptr, 0, output, room,
                             &size, BCRYPT_PAD_PKCS1);
    };
    return succeeded(encrypt_into(nullptr, 0), "BCryptEncrypt0") &&
           succeeded(encrypt_into(block.data(), std::min(size, modulus_bytes)), "BCryptEncrypt1");
}

bool encrypt(uint32_t seed, seed_block& block) {
    BCRYPT_ALG_HANDLE provider = nullptr;
    NTSTATUS status = BCryptOpenAlgorithmProvider(&provider, BCRYPT_RSA_ALGORITHM, MS_PRIMITIVE_PROVIDER, 0);
    if (!succeeded(status, "BCryptOpenAlgorithmProvider")) return false;
    const std::unique_ptr<void, released_by<close_provider>> provider_owner(provider);

    public_key_blob blob;
    BCRYPT_KEY_HANDLE key = nullptr;
    status = BCryptImportKeyPair(provider, nullptr, BCRYPT_RSAPUBLIC_BLOB, &key, reinterpret_cast<UCHAR*>(&blob),
                                 public_key_blob_bytes, 0);
    if (!succeeded(status, "BCryptImportKeyPair0")) return false;
    const std::unique_ptr<void, released_by<BCryptDestroyKey>> key_owner(key);

    return encrypt_with(key, seed, block);
}

}  // namespace

qel_encryptor::qel_encryptor(dump_file& file) {
    const std::optional<uint32_t> seed = draw_seed();
    // Scrambled with no seed, the dump would be there for anyone to read.
    if (!seed) {
        file.discard();
        return;
    }
    seed_ = *seed;
    seeded_ = true;
    seed_block block{};
    if (!encrypt(seed_, block)) return;
    if (file.write_at(0, std::as_bytes(std::span(block))) == block.size()) {
        content_offset_ = block.size();
    } else {
        qel_log(log_level::warn, "[qel_encryptor] cannot write encrypted seed into file: %d\n",
                static_cast<int>(GetLastError()));
    }
}

void qel_encryptor::scramble(std::span<std::byte> bytes) const {
    for (uint32_t word; bytes.size() >= sizeof word; bytes = bytes.subspan(sizeof word)) {
        std::memcpy(&word, bytes.data(), sizeof word);
        word ^= seed_;
        std::memcpy(bytes.data(), &word, sizeof word);
    }
}

}  // namespace qel
