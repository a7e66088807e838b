#pragma once
// What the text lookups need of a window component: its Tag, its named text properties and the
// components it owns (or, for an action list, its actions). Windows adapt their controls to it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TLocalizableComponent {
  public:
    virtual ~TLocalizableComponent() = default;
    virtual int32_t Tag() const = 0;
    // Sets a published text property ("Caption", "Hint", ...); false when there is none.
    virtual bool SetTextProperty(std::string_view property, const std::string& value) = 0;
    virtual bool IsActionList() const { return false; }
    // Owned components, or the actions of an action list, in order.
    virtual size_t ChildCount() const = 0;
    virtual TLocalizableComponent* Child(size_t i) = 0;
};

// A component held in memory: a tree of named components with a fixed set of text properties.
class TMemoryComponent : public TLocalizableComponent {
  public:
    TMemoryComponent(std::string name, int32_t tag, std::vector<std::string> properties = {"Caption", "Hint"})
        : name_(std::move(name)), tag_(tag) {
        for (auto& p : properties)
            props_[p];
    }
    int32_t Tag() const override { return tag_; }
    bool SetTextProperty(std::string_view property, const std::string& value) override {
        auto it = props_.find(std::string(property));
        if (it == props_.end()) return false;
        it->second = value;
        return true;
    }
    bool IsActionList() const override { return actionList_; }
    size_t ChildCount() const override { return children_.size(); }
    TLocalizableComponent* Child(size_t i) override { return children_.at(i).get(); }

    TMemoryComponent& Add(std::unique_ptr<TMemoryComponent> child) {
        children_.push_back(std::move(child));
        return *children_.back();
    }
    void SetActionList(bool v) { actionList_ = v; }
    const std::string& Name() const { return name_; }
    bool HasProperty(std::string_view p) const { return props_.count(std::string(p)) != 0; }
    std::string Property(std::string_view p) const {
        auto it = props_.find(std::string(p));
        return it == props_.end() ? std::string() : it->second;
    }
    // Depth-first search by name, the root included.
    TMemoryComponent* Find(std::string_view name) {
        if (name_ == name) return this;
        for (auto& c : children_)
            if (auto* f = c->Find(name)) return f;
        return nullptr;
    }

  private:
    std::string name_;
    int32_t tag_;
    bool actionList_ = false;
    std::map<std::string, std::string> props_;
    std::vector<std::unique_ptr<TMemoryComponent>> children_;
};
