#pragma once

#include <stdexcept>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Quietwick::Engine {

// The services a host lends its scenes (the assets, the fonts), found by type. The scene tree
// neither owns nor knows them: the host creates them before its runtime and destroys them
// after it, so objects may still release what they hold as they are destroyed.
class ServiceRegistry {
public:
    // Lends service; one of the same type lent before is replaced.
    template <class T>
    void Provide(T& service) {
        for (auto& [type, pointer] : _services) {
            if (*type == typeid(T)) {
                pointer = &service;
                return;
            }
        }
        _services.emplace_back(&typeid(T), &service);
    }

    // nullptr when no service of the type was lent.
    template <class T>
    T* Find() const {
        for (const auto& [type, pointer] : _services) {
            if (*type == typeid(T)) {
                return static_cast<T*>(pointer);
            }
        }
        return nullptr;
    }

    // Every host lends what its scenes use; asking for anything else is a programming error.
    template <class T>
    T& Get() const {
        if (T* service = Find<T>()) {
            return *service;
        }
        throw std::logic_error(std::string("no service lent of type ") + typeid(T).name());
    }

private:
    std::vector<std::pair<const std::type_info*, void*>> _services;
};

} // namespace Quietwick::Engine
