#pragma once

#include <cstddef>
#include <mutex>
#include <new>
#include <type_traits>

namespace wek
{
/** A share of the one T of the module: the first share creates it, the last share to go destroys
    it, and every share in between refers to the same object.

    The lock, the count and the pointer sit in a record built in static storage on first use and
    never destroyed, so static destruction never touches the object (nor the lock, whose type need
    not be trivially destructible or constant-initialisable on every platform). A host that calls
    exit while its audio thread still runs a plug-in instance therefore leaves everything that
    instance shares in place until the process is gone, and a module unloaded after its last
    instance has already released it all.

    Making and dropping a share takes a lock and may create or destroy the T: never on the audio
    thread. Reading through a share costs a pointer. */
template <typename T>
class SharedInstance
{
public:
    /** [any thread but the audio thread] Refers to the module's T, creating it when no share lives. */
    SharedInstance() : object (acquire()) {}
    SharedInstance (const SharedInstance&) : object (acquire()) {}
    /** Every share refers to the same object: nothing to assign. */
    SharedInstance& operator= (const SharedInstance&) noexcept { return *this; }

    /** [any thread but the audio thread] Destroys the T when this was the last share. */
    ~SharedInstance() { release(); }

    /** [any thread] The shared object. */
    T& operator*() const noexcept { return *object; }
    T* operator->() const noexcept { return object; }
    T* get() const noexcept { return object; }

    /** [any thread] Number of shares alive now. */
    static std::size_t count()
    {
        auto& r = registry();
        const std::scoped_lock lock (r.mutex);
        return r.shares;
    }

private:
    struct Registry
    {
        std::mutex mutex;
        T* object = nullptr;
        std::size_t shares = 0;
    };

    static Registry& registry() noexcept
    {
        // Neither the storage nor the pointer has a destructor to run at exit; the record is built
        // in place once (a thread-safe local static) and stays until the module goes.
        alignas (Registry) static constinit std::byte storage[sizeof (Registry)] {};
        static Registry* const instance = ::new (static_cast<void*> (storage)) Registry();
        static_assert (std::is_trivially_destructible_v<decltype (storage)> && std::is_trivially_destructible_v<decltype (instance)>,
                       "static destruction must leave the shared object alone");
        return *instance;
    }

    static T* acquire()
    {
        auto& r = registry();
        const std::scoped_lock lock (r.mutex);
        if (r.shares == 0)
            r.object = new T();
        ++r.shares;
        return r.object;
    }

    static void release() noexcept
    {
        auto& r = registry();
        const std::scoped_lock lock (r.mutex);
        if (--r.shares == 0)
        {
            delete r.object;
            r.object = nullptr;
        }
    }

    T* object;
};
} // namespace wek
