#pragma once

#include <string>
#include <utility>
#include <variant>

namespace lumora {

// The outcome of an operation that can refuse: success, or an error with a message the
// user interface can show as it stands (Japanese, like the rest of the editor).
class [[nodiscard]] Status
{
public:
    static Status success() { return Status(); }
    static Status failure(std::string message) { return Status(std::move(message)); }

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    const std::string &message() const { return m_message; }

private:
    Status() = default;
    explicit Status(std::string message)
        : m_failed(true)
        , m_message(std::move(message))
    {}

    bool m_failed = false;
    std::string m_message;
};

// A value, or the error that kept it from being made.
template<typename T>
class [[nodiscard]] Expected
{
public:
    Expected(T value)
        : m_content(std::move(value))
    {}
    Expected(Status error)
        : m_content(std::move(error))
    {}

    bool ok() const { return std::holds_alternative<T>(m_content); }
    explicit operator bool() const { return ok(); }

    const T &value() const & { return std::get<T>(m_content); }
    T &&value() && { return std::get<T>(std::move(m_content)); }
    const T &operator*() const & { return value(); }
    const T *operator->() const { return &value(); }

    const std::string &message() const { return std::get<Status>(m_content).message(); }

private:
    std::variant<T, Status> m_content;
};

} // namespace lumora
