#pragma once

class CReaderThread;

// A thread that works on every published fix (the target and draw threads). The reader thread
// keeps its consumers in "ReaderThreadList" (not owned) and wakes them after each publication.
class CReaderConsumer {
public:
    virtual ~CReaderConsumer() = default;

    // Under the consumer's own lock: the reader thread whose published state it copies when
    // woken; null detaches it. Never fails.
    virtual void SetSource(CReaderThread* source) = 0;
    // Sets the consumer's new-data flag and its wake-up event; returns at once, never blocks.
    virtual void SignalNewData() = 0;
};
