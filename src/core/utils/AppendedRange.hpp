/*
 * Presents a source range and one extra element as a single forward sequence, without copying the
 * source. The iterator walks through numbered stages, and Settle runs after construction and after
 * each step so that it rests either on an element or at the end. Iterators hold a pointer to the
 * range object, so that object must stay alive and in place while they are in use.
 */
#pragma once

#include <cstddef>
#include <iterator>
#include <utility>

namespace Quillhaven::QuillCore::Utils {

/// A lazy sequence: the source's elements with one more element before or after them. It reads the source
/// when iterated, so the source must outlive it.
template <class Range, class T>
class AppendedRange {
    using SourceIterator = decltype(std::begin(std::declval<const Range&>()));

public:
    AppendedRange(const Range& source, T element, bool elementFirst)
        : _source(&source), _element(std::move(element)), _elementFirst(elementFirst)
    {
    }

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        Iterator() = default;
        Iterator(const AppendedRange* owner, int stage, SourceIterator it) : _owner(owner), _stage(stage), _it(it)
        {
            Settle();
        }
        reference operator*() const { return _stage == SourceStage ? *_it : _owner->_element; }
        pointer operator->() const { return &**this; }
        Iterator& operator++()
        {
            if (_stage == SourceStage) {
                ++_it;
            } else {
                // Leaving the leading element enters the source stage. With source {1, 2} and 9 in
                // front, the stages run 0, 1, 1, 3 and yield 9, 1, 2.
                ++_stage;
            }
            Settle();
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator copy = *this;
            ++*this;
            return copy;
        }
        bool operator==(const Iterator& other) const
        {
            // The source position counts only inside the source stage; elsewhere the stage alone
            // identifies the position.
            return _stage == other._stage && (_stage != SourceStage || _it == other._it);
        }

    private:
        friend class AppendedRange;
        static constexpr int BeforeStage = 0, SourceStage = 1, AfterStage = 2, EndStage = 3;
        // Skips the element slot that does not apply and leaves the source stage when it is exhausted.
        void Settle()
        {
            // The order of the checks lets one call pass several stages: an empty source with the
            // element last goes from 0 through 1 to 2 and stops on the element.
            if (_stage == BeforeStage && !_owner->_elementFirst) {
                _stage = SourceStage;
            }
            if (_stage == SourceStage && _it == std::end(*_owner->_source)) {
                _stage = AfterStage;
            }
            if (_stage == AfterStage && _owner->_elementFirst) {
                _stage = EndStage;
            }
        }
        const AppendedRange* _owner = nullptr;
        // A default-constructed iterator therefore equals end() and has no owner to read from.
        int _stage = EndStage;
        SourceIterator _it{};
    };

    Iterator begin() const { return Iterator(this, Iterator::BeforeStage, std::begin(*_source)); }
    Iterator end() const { return Iterator(this, Iterator::EndStage, std::end(*_source)); }

private:
    const Range* _source;
    T _element;
    bool _elementFirst;
};

} // namespace Quillhaven::QuillCore::Utils
