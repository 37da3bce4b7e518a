#pragma once

#include "spi/spi.h"

#include <locale.h>

#include <new>

namespace tesuvo::archive {

// libarchive names members in the calling thread's locale. The host's locale is whatever the
// user runs with, so every call switches its own thread to C.UTF-8 for its duration: Unicode
// names then arrive as UTF-8 and stored bytes arrive unchanged, the same in every environment.
class Utf8ThreadLocale {
public:
    Utf8ThreadLocale() {
        if (const locale_t utf8 = shared().locale) previous_ = uselocale(utf8);
    }
    ~Utf8ThreadLocale() {
        if (previous_) uselocale(previous_);
    }
    Utf8ThreadLocale(const Utf8ThreadLocale&) = delete;
    Utf8ThreadLocale& operator=(const Utf8ThreadLocale&) = delete;

private:
    // One locale object for the whole library, given back when the library is unloaded.
    struct SharedLocale {
        locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        ~SharedLocale() {
            if (locale) freelocale(locale);
        }
    };
    static SharedLocale& shared() {
        static SharedLocale value;
        return value;
    }

    locale_t previous_ = locale_t(0);
};

// Runs the body of an entry point: in the UTF-8 locale, and with no exception crossing into the
// host.
template <class Body>
int guardedCall(Body body) noexcept {
    try {
        Utf8ThreadLocale locale;
        return body();
    } catch (const std::bad_alloc&) {
        return SPI_NO_MEMORY;
    } catch (...) {
        return SPI_INTERNAL_ERROR;
    }
}

}  // namespace tesuvo::archive
