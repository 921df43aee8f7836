#include "store/batch.h"

namespace zettors
{

BatchResult runBatch(Connection &db, int count, const std::function<bool(int)> &step)
{
    BatchResult result;
    if (!db.begin()) {
        result.error = db.error();
        return result;
    }
    for (int i = 0; i < count; ++i) {
        if (step(i)) {
            result.done = i + 1;
            continue;
        }
        result.error = db.error();
        if (db.inTransaction()) {
            // A failed statement only undoes itself; keep what came before it.
            if (!db.commit()) {
                db.rollback();
                result.done = 0;
            }
        } else {
            // Some failures (disk full, I/O) roll the whole transaction back.
            // Redo the completed steps one commit each, as if no transaction
            // had been opened, so the outcome stays the same.
            int redone = 0;
            while (redone < result.done && step(redone))
                ++redone;
            result.done = redone;
        }
        return result;
    }
    if (!db.commit()) {
        result.error = db.error();
        db.rollback();
        result.done = 0;
    }
    return result;
}

} // namespace zettors
