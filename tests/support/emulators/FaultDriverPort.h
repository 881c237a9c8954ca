#pragma once

#include "drivers/common/DriverPort.h"

#include <memory>

namespace test {

// A driver port that fails on request: the n-th operation (counted from 1: opens, baud
// changes, flushes and purges, bytes or blocks written, reads that brought bytes) fails as the real
// port fails (a read gives -1, everything else false; a failed baud change closes the port).
// Operations() tells how many a clean exchange takes, so that a test can fail each of them in turn.
class FaultDriverPort final : public drv::CDriverPort {
public:
    explicit FaultDriverPort(drv::CDriverPort& inner) : m_inner(inner) {}

    void FailAt(long n) { m_failAt = n; }
    // The cable pulled at the n-th operation: that operation and every one after it fail.
    void PullAt(long n) {
        m_failAt = n;
        m_pulled = true;
    }
    long Operations() const { return m_count; }
    bool Failed() const { return m_failed; }

    bool Open(const std::wstring& name) override { return !Fails() && m_inner.Open(name); }
    bool SetBaud(int baud) override {
        if (Fails()) {
            m_inner.Close();
            return false;
        }
        return m_inner.SetBaud(baud);
    }
    bool WriteByte(std::uint8_t byte) override { return !Fails() && m_inner.WriteByte(byte); }
    int ReadByte(std::uint8_t& byte) override {
        if (Pulled()) {
            return -1;
        }
        const int r = m_inner.ReadByte(byte);
        if (r == 1 && Fails()) {
            return -1;
        }
        return r;
    }
    bool Flush() override { return !Fails() && m_inner.Flush(); }
    void Close() override { m_inner.Close(); }
    bool IsOpen() const override { return m_inner.IsOpen(); }
    int OpenError() const override { return m_inner.OpenError(); }
    int InputCount() override { return Pulled() ? 0 : m_inner.InputCount(); }
    // A block write is one operation; so is a read that brought bytes.
    bool Write(const std::uint8_t* data, std::size_t n) override {
        return !Fails() && m_inner.Write(data, n);
    }
    int Read(std::uint8_t* buf, std::size_t n) override {
        if (Pulled()) {
            return -1;
        }
        const int r = m_inner.Read(buf, n);
        if (r > 0 && Fails()) {
            return -1;
        }
        return r;
    }
    bool PurgeInput() override { return !Fails() && m_inner.PurgeInput(); }

private:
    bool Fails() {
        if (++m_count == m_failAt) {
            m_failed = true;
            return true;
        }
        return Pulled();
    }
    bool Pulled() const { return m_pulled && m_failed; }

    drv::CDriverPort& m_inner;
    long m_failAt = 0;
    long m_count = 0;
    bool m_failed = false;
    bool m_pulled = false;
};

} // namespace test
