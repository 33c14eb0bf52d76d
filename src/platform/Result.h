#pragma once

#include <QString>

#include <optional>
#include <utility>

// What an operation that can fail answers: its value, or a text saying why it failed, written for the
// user (a full sentence; callers add only where, such as the file's name). Nothing in the file and
// archive layers throws; failures travel up as these.
//
//     Result<QByteArray> read(...);
//     if (!bytes) return Failure{bytes.error()};
//
// A Failure converts to a Result of any type, so a function returns `Failure{text}` whatever its value.
struct Failure {
    QString error;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}
    Result(Failure failure) : error_(std::move(failure.error)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }

    // Only on a result that is ok().
    T &value() & { return *value_; }
    const T &value() const & { return *value_; }
    T &&value() && { return std::move(*value_); }
    T &operator*() & { return *value_; }
    const T &operator*() const & { return *value_; }
    T &&operator*() && { return std::move(*value_); }
    T *operator->() { return &*value_; }
    const T *operator->() const { return &*value_; }

    // Empty on a result that is ok().
    const QString &error() const { return error_; }

private:
    std::optional<T> value_;
    QString error_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failed_(true), error_(std::move(failure.error)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const QString &error() const { return error_; }

private:
    bool failed_ = false;
    QString error_;
};
