/*
 * Wraps the API key with DPAPI for the current user, adding a fixed entropy string, and stores the
 * result as single-line base64 text. protectSecret throws on failure. unprotectSecret returns
 * nullopt for bad base64 or a blob this user cannot open. An empty key maps to empty text in both
 * directions.
 */
#include "platform/win/dpapi_secret.h"

#include <windows.h>
#include <wincrypt.h>

#include <stdexcept>

#include "platform/win/wide_text.h"

namespace quillora::win {

namespace {

// Tells this program's secrets apart from other DPAPI blobs of the same user.
const char kEntropy[] = "quillora-settings-apiKey";

DATA_BLOB blobOf(const std::string& bytes) {
  // The blob points into the string's own bytes. The string must outlive the call, and the
  // const_cast only satisfies the API's non-const pointer.
  return DATA_BLOB{static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

}  // namespace

std::string protectSecret(const std::string& clear) {
  if (clear.empty()) return "";
  DATA_BLOB in = blobOf(clear);
  // sizeof minus one leaves out the terminator. Both functions must pass the same bytes, or
  // unprotection fails.
  DATA_BLOB entropy{sizeof kEntropy - 1, reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy))};
  DATA_BLOB out{};
  // UI_FORBIDDEN makes the call fail rather than show a prompt.
  if (!CryptProtectData(&in, L"Quillora AI key", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    throw std::runtime_error("cannot protect the API key: " + errorText(GetLastError()));
  DWORD length = 0;
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  // The first call only reports the buffer size, which includes a terminator. The second returns
  // the text length without it, so the resize below trims the extra character.
  CryptBinaryToStringA(out.pbData, out.cbData, flags, nullptr, &length);
  std::string text(length, '\0');
  const bool encoded = CryptBinaryToStringA(out.pbData, out.cbData, flags, text.data(), &length);
  // The protected blob is freed whether or not encoding succeeded.
  LocalFree(out.pbData);
  if (!encoded) throw std::runtime_error("cannot encode the protected API key");
  text.resize(length);
  return text;
}

std::optional<std::string> unprotectSecret(const std::string& stored) {
  if (stored.empty()) return std::string();
  DWORD length = 0;
  // The same two-call pattern: the first call gets the size, the second fills the bytes.
  if (!CryptStringToBinaryA(stored.c_str(), static_cast<DWORD>(stored.size()), CRYPT_STRING_BASE64, nullptr,
                            &length, nullptr, nullptr))
    return std::nullopt;
  std::string bytes(length, '\0');
  if (!CryptStringToBinaryA(stored.c_str(), static_cast<DWORD>(stored.size()), CRYPT_STRING_BASE64,
                            reinterpret_cast<BYTE*>(bytes.data()), &length, nullptr, nullptr))
    return std::nullopt;
  bytes.resize(length);
  DATA_BLOB in = blobOf(bytes);
  DATA_BLOB entropy{sizeof kEntropy - 1, reinterpret_cast<BYTE*>(const_cast<char*>(kEntropy))};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::nullopt;
  std::string clear(reinterpret_cast<char*>(out.pbData), out.cbData);
  // The clear key is zeroed before freeing, so it does not linger in released memory.
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return clear;
}

}  // namespace quillora::win
