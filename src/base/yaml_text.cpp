// Reading and writing YAML text, over libyaml.
#include <yaml.h>

#include <map>
#include <optional>
#include <unordered_map>

#include "base/bytes.h"
#include "base/text.h"
#include "base/yaml.h"

namespace marrowgate::base {
namespace {

// libyaml gives a null pointer for an anchor or tag that is not there, which becomes an empty
// view.
std::string_view View(const yaml_char_t* text) {
  return text ? reinterpret_cast<const char*>(text) : "";
}

// Owns what libyaml allocated for one event, so a copy would free it twice. It starts zeroed
// because the destructor also runs when parsing failed and filled nothing in.
struct Event : yaml_event_t {
  Event() : yaml_event_t{} {}
  Event(const Event&) = delete;
  ~Event() { yaml_event_delete(this); }

  // libyaml counts lines from 0.
  int Line() const { return static_cast<int>(start_mark.line) + 1; }
};

// Builds nodes from libyaml's event stream by recursion. ReadNode takes one event and passes it to
// the reader for its type; those for sequences and mappings call ReadNode again, one level deeper,
// until it meets their end event. Along the way `size_` counts events and `deepest_` tracks
// nesting, both as if each alias were written out, so that a short text cannot stand for an
// enormous document. A Reader serves for one document.
class Reader {
 public:
  // The allowance grows with the input, so long documents may use aliases in proportion.
  explicit Reader(std::string_view text) : budget_(1'000'000 + 100 * text.size()) {
    yaml_parser_initialize(&parser_);
    // An empty view may hold a null pointer, so a literal stands in for it. The parser keeps the
    // pointer and copies nothing: the text must outlive the Reader.
    yaml_parser_set_input_string(&parser_, AsBytes(text.empty() ? "" : text).data(), text.size());
  }
  Reader(const Reader&) = delete;
  ~Reader() { yaml_parser_delete(&parser_); }

  Result<Yaml> ReadDocument() {
    Event streamStart;
    Event documentStart;
    RETURN_IF_ERROR(Next(streamStart));
    RETURN_IF_ERROR(Next(documentStart));
    // A stream without a document goes straight to its end event.
    if (documentStart.type != YAML_DOCUMENT_START_EVENT) return Yaml();
    ASSIGN_OR_RETURN(const auto root, ReadNode(0));
    // Text that cannot belong to the document shows only when the next one is looked for.
    Event documentEnd;
    Event following;
    RETURN_IF_ERROR(Next(documentEnd));
    RETURN_IF_ERROR(Next(following));
    return root.value_or(Yaml());
  }

 private:
  static constexpr int kMaxDepth = 128;

  // What an alias adds to the document, as if it were written out.
  struct Anchor {
    Yaml Node;
    // Events from the node's first to its last, so `[x]` has 3: start, item and end.
    size_t Size;
    // Levels below the node itself: 0 for a scalar, 1 for `[x]`.
    int Height;
  };

  Result<> Next(Event& event) {
    if (yaml_parser_parse(&parser_, &event)) return {};
    return Fail("yaml: line {}: {}", parser_.problem_mark.line + 1,
                parser_.problem ? parser_.problem : "out of memory");
  }

  // Gives nothing at the end of a sequence or mapping.
  Result<std::optional<Yaml>> ReadNode(int depth) {
    Event event;
    RETURN_IF_ERROR(Next(event));
    const size_t sizeBefore = size_++;
    // While this node is read, `deepest_` covers its own subtree only, which gives the anchor its
    // height. The earlier maximum is joined in again at the end.
    const int deepestBefore = std::exchange(deepest_, depth);
    // Stands before the recursion, so it also bounds the call stack.
    if (depth > kMaxDepth) return Fail("yaml: line {}: nested too deeply", event.Line());

    Result<Yaml> node;
    const yaml_char_t* anchor = nullptr;
    if (event.type == YAML_ALIAS_EVENT) {
      node = ReadAlias(event, depth);
    } else if (event.type == YAML_SCALAR_EVENT) {
      anchor = event.data.scalar.anchor;
      node = ReadScalar(event);
    } else if (event.type == YAML_SEQUENCE_START_EVENT) {
      anchor = event.data.sequence_start.anchor;
      node = ReadSequence(event.Line(), depth);
    } else if (event.type == YAML_MAPPING_START_EVENT) {
      anchor = event.data.mapping_start.anchor;
      node = ReadMapping(event.Line(), depth);
    } else {
      // An end event was read one level down but is no node, so it must not add to the height.
      deepest_ = deepestBefore;
      return std::nullopt;
    }
    if (!node) return Fail(node.error());
    // Stored only once the node is complete, so in `&a [*a]` the alias finds no such anchor. A
    // name used again replaces the earlier node for the aliases that follow.
    if (anchor) anchors_[std::string(View(anchor))] = {*node, size_ - sizeBefore, deepest_ - depth};
    deepest_ = std::max(deepest_, deepestBefore);
    return *node;
  }

  Result<Yaml> ReadAlias(const Event& event, int depth) {
    const auto anchor = anchors_.find(View(event.data.alias.anchor));
    if (anchor == anchors_.end()) return Fail("yaml: line {}: unknown anchor", event.Line());
    // The alias event is counted already and the target comes on top. With `a0` as `[x]`, the list
    // `[*a0, *a0]` counts 1 + 2 * (1 + 3) + 1 = 10.
    size_ += anchor->second.Size;
    deepest_ = depth + anchor->second.Height;
    if (size_ > budget_ || deepest_ > kMaxDepth) {
      return Fail("yaml: line {}: document contains excessive aliasing", event.Line());
    }
    // Shares the node instead of copying it, so its line is that of the anchor, not of the alias.
    return anchor->second.Node;
  }

  static Yaml ReadScalar(const Event& event) {
    const auto& scalar = event.data.scalar;
    std::string text(AsText({scalar.value, scalar.length}));
    const std::string_view tag = View(scalar.tag);
    // A tag outweighs the quotes: `!!int "1"` resolves like a plain scalar, and `!!str 1` stays
    // text. So does a scalar with any other tag.
    const bool typed = tag == YAML_NULL_TAG || tag == YAML_BOOL_TAG || tag == YAML_INT_TAG ||
                       tag == YAML_FLOAT_TAG;
    return typed || (tag.empty() && scalar.style == YAML_PLAIN_SCALAR_STYLE)
               ? Yaml::FromPlain(std::move(text), event.Line())
               : Yaml::FromText(std::move(text), event.Line());
  }

  Result<Yaml> ReadSequence(int line, int depth) {
    for (std::vector<Yaml> items;;) {
      ASSIGN_OR_RETURN(auto item, ReadNode(depth + 1));
      if (!item) return Yaml::FromItems(std::move(items), line);
      items.push_back(std::move(*item));
    }
  }

  Result<Yaml> ReadMapping(int line, int depth) {
    std::vector<YamlEntry> entries;
    // The views point into the key nodes, which `entries` and `merged` keep alive. Growing those
    // vectors moves the handles but not the texts.
    std::unordered_map<std::string_view, int> lines;
    std::vector<Yaml> merged;
    for (;;) {
      ASSIGN_OR_RETURN(const auto key, ReadNode(depth + 1));
      if (!key) break;
      if (!key->IsScalar()) return key->Expected("a scalar key");
      ASSIGN_OR_RETURN(const auto read, ReadNode(depth + 1));
      const Yaml value = read.value_or(Yaml());
      if (key->Text() == "<<") {
        // A single mapping is treated as a list of one. The span may point at the local `value`,
        // so the sources are copied before it goes.
        const auto sources = value.IsSequence() ? value.Items() : std::span(&value, 1);
        merged.insert(merged.end(), sources.begin(), sources.end());
      } else if (const auto [first, isNew] = lines.emplace(key->Text(), key->Line()); isNew) {
        entries.push_back({*key, value});
      } else {
        return Fail("yaml: line {}: mapping key {} already defined at line {}", key->Line(),
                    Quote(key->Text()), first->second);
      }
    }
    // Merging waits until the node's own keys are all known, so they win wherever `<<` stands.
    // Among the sources the first to bring a key wins, since `emplace` does not overwrite.
    for (const Yaml& source : merged) {
      if (!source.IsMapping()) return source.Expected("a mapping to merge");
      for (const YamlEntry& entry : source.Entries()) {
        if (lines.emplace(entry.Key.Text(), 0).second) entries.push_back(entry);
      }
    }
    return Yaml::FromEntries(std::move(entries), line);
  }

  yaml_parser_t parser_;
  std::map<std::string, Anchor, std::less<>> anchors_;
  const size_t budget_;
  size_t size_ = 0;
  int deepest_ = 0;
};

// Walks the tree and feeds events to libyaml's emitter, which appends its output to `text_`. After
// the first failure `ok_` turns every later Emit into a no-op, so the walk needs no checks and
// WriteDocument looks once, at the end.
class Writer {
 public:
  explicit Writer(int indent) {
    yaml_emitter_initialize(&emitter_);
    yaml_emitter_set_indent(&emitter_, indent);
    // A negative width stops the emitter from folding long lines.
    yaml_emitter_set_width(&emitter_, -1);
    yaml_emitter_set_unicode(&emitter_, 1);
    const auto append = [](void* text, unsigned char* data, size_t size) {
      *static_cast<std::string*>(text) += AsText({data, size});
      return 1;
    };
    // The emitter keeps this address, which is why a Writer cannot be copied.
    yaml_emitter_set_output(&emitter_, append, &text_);
  }
  Writer(const Writer&) = delete;
  ~Writer() { yaml_emitter_delete(&emitter_); }

  Result<std::string> WriteDocument(const Yaml& document) {
    Emit(yaml_stream_start_event_initialize, YAML_UTF8_ENCODING);
    // The final 1 makes the start implicit, so no `---` is written.
    Emit(yaml_document_start_event_initialize, nullptr, nullptr, nullptr, 1);
    Write(document);
    Emit(yaml_document_end_event_initialize, 1);
    Emit(yaml_stream_end_event_initialize);
    // An event that cannot be initialized never reaches the emitter, which then has no problem to
    // report.
    if (!ok_) return Fail("yaml: {}", emitter_.problem ? emitter_.problem : "text is not UTF-8");
    return std::move(text_);
  }

 private:
  template <typename Initialize, typename... Args>
  void Emit(Initialize initialize, Args... args) {
    yaml_event_t event;
    // The emitter takes over the event even when it fails, so nothing is freed here.
    ok_ = ok_ && initialize(&event, args...) && yaml_emitter_emit(&emitter_, &event);
  }

  void Write(const Yaml& node) {
    if (node.IsSequence()) {
      Emit(yaml_sequence_start_event_initialize, nullptr, nullptr, 1, YAML_BLOCK_SEQUENCE_STYLE);
      for (const Yaml& item : node.Items()) Write(item);
      Emit(yaml_sequence_end_event_initialize);
    } else if (node.IsMapping()) {
      Emit(yaml_mapping_start_event_initialize, nullptr, nullptr, 1, YAML_BLOCK_MAPPING_STYLE);
      for (const auto& [key, value] : node.Entries()) {
        Write(key);
        Write(value);
      }
      Emit(yaml_mapping_end_event_initialize);
    } else {
      WriteScalar(node);
    }
  }

  void WriteScalar(const Yaml& node) {
    const std::string text = node.IsNull() ? "null" : node.Text();
    const Yaml unquoted = Yaml::FromPlain(text);
    // Quotes a text that would resolve as another kind, such as "1" or the empty one, and also
    // "no" or "y". What counts is that AsBool can read it, not whether it reads as true.
    const bool misread = node.GetKind() == Yaml::Kind::Text &&
                         (unquoted.GetKind() != Yaml::Kind::Text || unquoted.AsBool());
    // Both flags set to 1 let the tag be left out. With the "any" style libyaml itself picks
    // quotes where the syntax needs them.
    Emit(yaml_scalar_event_initialize, nullptr, nullptr, AsBytes(text).data(),
         static_cast<int>(text.size()), 1, 1,
         misread ? YAML_DOUBLE_QUOTED_SCALAR_STYLE : YAML_ANY_SCALAR_STYLE);
  }

  yaml_emitter_t emitter_;
  std::string text_;
  bool ok_ = true;
};

}  // namespace

Result<Yaml> ParseYaml(std::string_view text) { return Reader(text).ReadDocument(); }

Result<std::string> EmitYaml(const Yaml& document, int indent) {
  return Writer(indent).WriteDocument(document);
}

}  // namespace marrowgate::base
