#pragma once

#include "core/base/ZelTypedList.h"

#include <memory>
#include <string>
#include <vector>

// A typed list that owns its elements, as a std::unique_ptr would: an element is deleted
// when it is removed (RemoveAt, Remove, RemoveAll, a shrinking SetSize), when SetAt puts
// another in its place and when the list dies. Detach takes one out without deleting it.
// Elements come in as std::unique_ptr; the raw-pointer adders of the typed list are closed.
// Changing the list through its CZelList base deletes the same way; a pointer added
// through the base (Add, InsertAt) is owned from then on, so only T objects made with new
// may be added there.
//
// T may be a class that is only declared where the list is declared, as long as the list is
// made (the owner's constructor) where T is known: that is where the list learns how to
// delete a T.
template <class T> class CZelOwningList : public CZelTypedList<T> {
    using Base = CZelTypedList<T>;

public:
    explicit CZelOwningList(std::wstring name = {})
        : Base(std::move(name)), m_delete(+[](T* p) { delete p; }) {}
    ~CZelOwningList() override { CZelOwningList::RemoveAll(); }

    // Appends p and returns its index; none (null) is appended like any other element.
    int Add(std::unique_ptr<T> p) { return CZelList::Add(p.release()); }
    // Inserts p before element i (i == size appends); outside that range p is deleted and
    // the list stays as it was.
    void InsertAt(int i, std::unique_ptr<T> p) {
        if (i < 0 || i > this->GetSize()) {
            return;
        }
        CZelList::InsertAt(i, p.release());
    }
    // Puts p in place of element i and deletes the one it replaces; outside the list p is
    // deleted and the list stays as it was.
    void SetAt(int i, std::unique_ptr<T> p) { SetAt(i, static_cast<void*>(p.release())); }

    // Takes element i out of the list without deleting it; none for an index outside the
    // list.
    std::unique_ptr<T> Detach(int i) {
        if (i < 0 || i >= this->GetSize()) {
            return nullptr;
        }
        std::unique_ptr<T> p(this->At(i));
        CZelList::RemoveAt(i);
        return p;
    }
    // Takes the first element equal to p out of the list without deleting it; none when
    // the list does not hold p.
    std::unique_ptr<T> Detach(const T* p) { return Detach(this->Find(p)); }

    // The elements leave the array first and are deleted after, so a destructor that looks
    // at the list sees it without them.
    void RemoveAt(int i, int count = 1) override {
        if (i < 0 || count < 0 || i + count > this->GetSize()) {
            return;
        }
        std::vector<T*> gone;
        gone.reserve(static_cast<std::size_t>(count));
        for (int k = i; k < i + count; ++k) {
            gone.push_back(this->At(k));
        }
        CZelList::RemoveAt(i, count);
        DeleteAll(gone);
    }
    void RemoveAll() override {
        std::vector<T*> gone;
        gone.reserve(static_cast<std::size_t>(this->GetSize()));
        for (int k = 0; k < this->GetSize(); ++k) {
            gone.push_back(this->At(k));
        }
        CZelList::RemoveAll();
        DeleteAll(gone);
    }
    // Growing appends empty (null) elements.
    void SetSize(int n) override {
        if (n < this->GetSize()) {
            RemoveAt(n < 0 ? 0 : n, this->GetSize() - (n < 0 ? 0 : n));
        }
        CZelList::SetSize(n);
    }

private:
    // The base's ways to put a raw pointer in, closed on this type: elements come in as
    // std::unique_ptr. GetData would let a caller overwrite an element without deleting it.
    using Base::AddUnique;
    using CZelList::GetData;

    void SetAt(int i, void* p) override {
        if (i < 0 || i >= this->GetSize()) {
            m_delete(static_cast<T*>(p));
            return;
        }
        T* old = this->At(i);
        CZelList::SetAt(i, p);
        if (old != p) {
            m_delete(old);
        }
    }

    void DeleteAll(const std::vector<T*>& gone) {
        for (T* p : gone) {
            m_delete(p);
        }
    }

    void (*m_delete)(T*);
};
