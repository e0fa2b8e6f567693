#include "packagereader.h"

#include "md5digest.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr long long BlockSize = 1024 * 1024;
// Blocks in flight between the reading thread and the signature's hashing thread.
constexpr int BlockCount = 8;

struct Block
{
    char *data = nullptr;
    long long size = 0;
};

// Hands filled blocks to the hashing thread and empty ones back, in order.
class BlockQueue
{
public:
    void push(std::deque<Block> &queue, Block block)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            queue.push_back(block);
        }
        m_changed.notify_all();
    }
    Block pop(std::deque<Block> &queue)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&queue] { return !queue.empty(); });
        const Block block = queue.front();
        queue.pop_front();
        return block;
    }

    std::deque<Block> filled;
    std::deque<Block> empty;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

// Reads to the end into md5 and, on a second thread, into the check's content digest.
// False when it cannot be read to its end.
bool hashBoth(const PackageReader::BlockReader &read, Md5Digest &md5, MinisignCheck &check)
{
    std::vector<std::vector<char>> blocks(BlockCount, std::vector<char>(size_t(BlockSize)));
    BlockQueue queue;
    for (std::vector<char> &block : blocks)
        queue.empty.push_back({ block.data(), BlockSize });
    check.beginContent();
    // An empty block ends the hashing thread.
    std::thread hasher([&queue, &check] {
        for (Block block = queue.pop(queue.filled); block.size > 0;
             block = queue.pop(queue.filled)) {
            check.addContent(block.data, block.size);
            queue.push(queue.empty, { block.data, BlockSize });
        }
    });
    long long got = 0;
    for (;;) {
        const Block block = queue.pop(queue.empty);
        got = read(block.data, BlockSize);
        if (got <= 0)
            break;
        md5.add(block.data, got);
        queue.push(queue.filled, { block.data, got });
    }
    queue.push(queue.filled, {});
    hasher.join();
    return got == 0;
}

// Reads to the end into md5; false when it cannot be read to its end.
bool hashDigest(const PackageReader::BlockReader &read, Md5Digest &md5)
{
    std::vector<char> block(static_cast<size_t>(BlockSize));
    long long got = 0;
    while ((got = read(block.data(), BlockSize)) > 0)
        md5.add(block.data(), got);
    return got == 0;
}

} // namespace

PackageReader::Reading PackageReader::read(const BlockReader &read, MinisignCheck *check,
                                           const MinisignCheck::PublicKey &key)
{
    // The legacy signature covers the bytes whole: readWhole checks it over a mapping.
    if (check && !check->isPrehashed())
        return {};
    Md5Digest md5;
    Reading reading;
    if (check) {
        reading.complete = hashBoth(read, md5, *check);
        reading.signatureHolds = reading.complete && check->finishContent(key);
    } else {
        reading.complete = hashDigest(read, md5);
    }
    if (reading.complete)
        reading.md5Hex = md5.hex();
    return reading;
}

PackageReader::Reading PackageReader::readWhole(const char *content, long long size,
                                                const MinisignCheck &check,
                                                const MinisignCheck::PublicKey &key)
{
    Md5Digest md5;
    md5.add(content, size);
    Reading reading;
    reading.complete = true;
    reading.md5Hex = md5.hex();
    reading.signatureHolds = check.verifyContent(content, size, key);
    return reading;
}
