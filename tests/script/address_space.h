// Whether the tests run under the address sanitizer, whose shadow memory no bounded address space holds.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QUILL_TESTS_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILL_TESTS_ADDRESS_SANITIZED 1
#endif
#endif

#ifdef QUILL_TESTS_ADDRESS_SANITIZED
inline constexpr bool kAddressSanitized = true;
#else
inline constexpr bool kAddressSanitized = false;
#endif
