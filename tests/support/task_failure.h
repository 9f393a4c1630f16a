#pragma once

#include "tests/support/await_task.h"

#include <optional>

// Runs `task` to its end (awaitTask) and gives the exception of type E it failed with; none when it succeeded. Any
// other exception goes through to the test.
//
//     const auto failure = failureOf<ApiException>(api.get(u"/me"_s));
//     QVERIFY(failure);
//     QCOMPARE(failure->kind(), ApiException::Kind::offline);
template <typename E, typename T> std::optional<E> failureOf(QCoro::Task<T> task) {
    try {
        awaitTask(std::move(task));
    } catch (const E& e) {
        return e;
    }
    return std::nullopt;
}
