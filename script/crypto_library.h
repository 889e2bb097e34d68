#pragma once
// OpenSSL's libcrypto, opened when a script first asks for a digest, a cipher
// or Base64 rather than by the dynamic loader before main: nothing needs it
// for the first frame, and mapping it costs the start a few milliseconds.
// The crypto functions call libcrypto through this table only.
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace crypto::library {

// Every libcrypto function the crypto functions call.
#define VEK_CRYPTO_FUNCTIONS(X)    \
    X(BIO_new)                     \
    X(BIO_new_mem_buf)             \
    X(BIO_free)                    \
    X(BIO_free_all)                \
    X(BIO_f_base64)                \
    X(BIO_s_mem)                   \
    X(BIO_set_flags)               \
    X(BIO_push)                    \
    X(BIO_write)                   \
    X(BIO_read)                    \
    X(BIO_ctrl)                    \
    X(ERR_clear_error)             \
    X(ERR_get_error)               \
    X(ERR_error_string_n)          \
    X(EVP_Digest)                  \
    X(EVP_MD_CTX_new)              \
    X(EVP_MD_CTX_free)             \
    X(EVP_DigestInit_ex)           \
    X(EVP_DigestUpdate)            \
    X(EVP_DigestFinal_ex)          \
    X(EVP_sha256)                  \
    X(EVP_md5)                     \
    X(EVP_aes_128_cbc)             \
    X(EVP_aes_192_cbc)             \
    X(EVP_aes_256_cbc)             \
    X(EVP_CIPHER_CTX_new)          \
    X(EVP_CIPHER_CTX_reset)        \
    X(EVP_CIPHER_CTX_free)         \
    X(EVP_EncryptInit_ex)          \
    X(EVP_EncryptUpdate)           \
    X(EVP_EncryptFinal_ex)         \
    X(EVP_DecryptInit_ex)          \
    X(EVP_DecryptUpdate)           \
    X(EVP_DecryptFinal_ex)         \
    X(EVP_PKEY_free)               \
    X(EVP_PKEY_get_base_id)        \
    X(EVP_PKEY_CTX_new)            \
    X(EVP_PKEY_CTX_free)           \
    X(EVP_PKEY_CTX_set_rsa_padding) \
    X(EVP_PKEY_encrypt_init)       \
    X(EVP_PKEY_encrypt)            \
    X(EVP_PKEY_decrypt_init)       \
    X(EVP_PKEY_decrypt)            \
    X(EVP_PKEY_verify_init)        \
    X(EVP_PKEY_verify)             \
    X(EVP_PKEY_CTX_set_signature_md) \
    X(d2i_PUBKEY)                  \
    X(PEM_read_bio_PUBKEY)         \
    X(PEM_read_bio_PrivateKey)

// One pointer per function, typed by OpenSSL's own declaration.
struct Functions {
#define VEK_CRYPTO_POINTER(name) decltype(&::name) name = nullptr;
    VEK_CRYPTO_FUNCTIONS(VEK_CRYPTO_POINTER)
#undef VEK_CRYPTO_POINTER
};

constexpr const char* kFileName = "libcrypto.so.3";

// The table, loaded on the first call from any thread. Throws
// std::runtime_error naming the file and the loader's reason when libcrypto
// cannot be loaded or lacks a function; every later call throws the same.
const Functions& functions();

// At the end of the process: OpenSSL's own clean-up, when libcrypto was
// loaded (by the crypto functions or by the libraries of another subsystem).
// Nothing may call OpenSSL afterwards.
void cleanUp();

}  // namespace crypto::library
