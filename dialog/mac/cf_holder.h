// Owns one Core Foundation reference and releases it when it goes.
#pragma once

#include "carbon_api.h"

template <class Ref>
class CFHolder {
public:
    explicit CFHolder(Ref ref = nullptr) : ref_(ref) {}
    ~CFHolder() {
        if (ref_ != nullptr) CFRelease(ref_);
    }
    CFHolder(const CFHolder&) = delete;
    CFHolder& operator=(const CFHolder&) = delete;

    Ref get() const { return ref_; }
    explicit operator bool() const { return ref_ != nullptr; }

private:
    Ref ref_;
};
