#pragma once
// Little-endian binary reader and writer over memory buffers. Every stored file of the
// system is read whole into memory and decoded here, so a short or damaged record ends in a
// failed read, never in a read past the buffer.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace platform {

class ByteWriter {
public:
    void u8(uint8_t v) { buf_.push_back(v); }
    void u16(uint16_t v) { put(v); }
    void i16(int16_t v) { put(v); }
    void u32(uint32_t v) { put(v); }
    void i32(int32_t v) { put(v); }
    void f32(float v) { put(v); }
    void f64(double v) { put(v); }
    void bytes(const void* p, size_t n)
    {
        auto b = static_cast<const uint8_t*>(p);
        buf_.insert(buf_.end(), b, b + n);
    }
    void zeros(size_t n) { buf_.insert(buf_.end(), n, 0); }

    const std::vector<uint8_t>& data() const { return buf_; }
    std::vector<uint8_t>& data() { return buf_; }
    size_t size() const { return buf_.size(); }

private:
    template <typename T> void put(T v)
    {
        static_assert(std::endian::native == std::endian::little, "little-endian hosts only");
        uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        buf_.insert(buf_.end(), b, b + sizeof(T));
    }
    std::vector<uint8_t> buf_;
};

// Reads fail (return false and leave the destination alone) once the data runs out; after the
// first failure every later read fails too, like a stream in its failed state.
class ByteReader {
public:
    ByteReader() = default;
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}
    ByteReader(const void* p, size_t n) : data_(static_cast<const uint8_t*>(p), n) {}

    bool u8(uint8_t& v) { return get(v); }
    bool u16(uint16_t& v) { return get(v); }
    bool i16(int16_t& v) { return get(v); }
    bool u32(uint32_t& v) { return get(v); }
    bool i32(int32_t& v) { return get(v); }
    bool f32(float& v) { return get(v); }
    bool f64(double& v) { return get(v); }

    bool bytes(void* dst, size_t n)
    {
        if (!have(n))
            return false;
        if (n)
            std::memcpy(dst, data_.data() + pos_, n);
        pos_ += n;
        return true;
    }
    // The next n bytes as a view into the buffer (valid while the buffer lives).
    bool view(size_t n, std::span<const uint8_t>& out)
    {
        if (!have(n))
            return false;
        out = data_.subspan(pos_, n);
        pos_ += n;
        return true;
    }
    bool skip(size_t n)
    {
        if (!have(n))
            return false;
        pos_ += n;
        return true;
    }

    bool ok() const { return !failed_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    size_t pos() const { return pos_; }
    size_t size() const { return data_.size(); }
    size_t remaining() const { return data_.size() - pos_; }
    // Mark the stream failed from outside, e.g. when a decoded value is absurd.
    void fail() { failed_ = true; }

private:
    bool have(size_t n)
    {
        if (failed_ || n > data_.size() - pos_) {
            failed_ = true;
            return false;
        }
        return true;
    }
    template <typename T> bool get(T& v)
    {
        if (!have(sizeof(T)))
            return false;
        std::memcpy(&v, data_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool failed_ = false;
};

} // namespace platform
