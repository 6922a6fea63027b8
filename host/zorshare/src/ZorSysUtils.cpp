#include "zorshare/ZorSysUtils.h"

#include <cstdint>
#include <random>

#include "zorshare/ZorShareJournal.h"

namespace {

// xoshiro256**, seeded once per thread from the system's generator: drawing from the system on
// every identifier (as QUuid::createUuid does) costs a microsecond and more per call.
class IdGenerator {
  public:
    IdGenerator() {
        std::random_device system;
        for (uint64_t& word : state_) word = (uint64_t(system()) << 32) ^ system();
        if (!(state_[0] | state_[1] | state_[2] | state_[3])) state_[0] = 1;
    }
    uint64_t next() {
        const uint64_t result = rotl(state_[1] * 5, 7) * 9;
        const uint64_t t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = rotl(state_[3], 45);
        return result;
    }

  private:
    static uint64_t rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
    uint64_t state_[4];
};

}  // namespace

QString ZorSysUtils::getGUIDString() {
    const ZorShareCall call("ZorSysUtils", "getGUIDString");
    thread_local IdGenerator generator;
    uint64_t high = generator.next(), low = generator.next();
    // A random (version 4, variant 1) identifier, as QUuid gives it: lower-case hexadecimal
    // digits in the groups 8-4-4-4-12, in braces, written in one pass.
    high = (high & ~uint64_t(0xf000)) | 0x4000;
    low = (low & ~(uint64_t(0xc) << 60)) | (uint64_t(0x8) << 60);
    static const char digits[] = "0123456789abcdef";
    QString text(38, Qt::Uninitialized);
    QChar* out = text.data();
    int at = 0;
    out[at++] = QLatin1Char('{');
    for (int nibble = 0; nibble < 32; ++nibble) {
        if (nibble == 8 || nibble == 12 || nibble == 16 || nibble == 20)
            out[at++] = QLatin1Char('-');
        const uint64_t word = nibble < 16 ? high : low;
        out[at++] = QLatin1Char(digits[(word >> (60 - 4 * (nibble % 16))) & 0xf]);
    }
    out[at] = QLatin1Char('}');
    return text;
}
