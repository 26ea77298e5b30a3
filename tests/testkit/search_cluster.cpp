/*
 * Plays a search node over HTTP: it checks requests strictly, keeps policies, templates, indices
 * and documents in memory, and records what went wrong. `Handle` first offers the request to the
 * interceptor, then locks the state, checks login and content type and gives it to an `Exchange`,
 * which picks the handler by method and path. Failed checks throw a `Refusal`, which `Handle`
 * turns into the error reply; `Bulk` catches those of single documents. Components must arrive
 * before the templates that name them, and templates before the indices they shape, since an index
 * keeps the schema composed at its creation.
 */
#include "testkit/search_cluster.h"

#include <algorithm>

#include <boost/json/serialize.hpp>

#include "base/bytes.h"
#include "base/find.h"
#include "base/text.h"
#include "testkit/wait.h"

namespace marrowgate::testkit {
namespace {

namespace json = boost::json;
using Index = SearchCluster::Index;
using Store = std::map<std::string, json::object>;

HttpReply Acknowledged(int status = 200) { return {status, R"({"acknowledged":true})"}; }

json::object ErrorBody(const Refusal& refusal) {
  return {
      {"error", json::object{{"type", "illegal_argument_exception"}, {"reason", refusal.Reason}}},
      {"status", refusal.Status}};
}

std::string Pattern(const json::object& indexTemplate) {
  return indexTemplate.at("index_patterns").at(0).as_string().c_str();
}

// Exact for patterns with one "*" each.
bool Overlap(std::string_view a, std::string_view b) {
  // Some name matches both if one prefix extends the other and one suffix extends the other:
  // "logs-*" and "logs-a*" overlap, "logs-*" and "metrics-*" do not.
  const auto x = base::Split(a, '*');
  const auto y = base::Split(b, '*');
  return (x.front().starts_with(y.front()) || y.front().starts_with(x.front())) &&
         (x.back().ends_with(y.back()) || y.back().ends_with(x.back()));
}

/// The handling of one request that has been let in.
class Exchange {
 public:
  Exchange(SearchEngine engine, SearchCluster::State& state, const HttpRequest& request)
      : engine_(engine), state_(state), request_(request) {}

  HttpReply Route() {
    const bool elastic = engine_ == SearchEngine::Elasticsearch;
    if (Is("GET", "/")) return {200, R"({"cluster_name":"test"})"};
    if (Is("POST", "*/_bulk")) return Bulk();
    if (Is("HEAD", "/_alias/*")) return {state_.WriteIndices.contains(Name()) ? 200 : 404};
    // Each engine knows only its own policy path; the other's starts with "_" and ends at the
    // refusal below.
    if (Is("*", elastic ? "/_ilm/policy/*" : "/_plugins/_ism/policies/*"))
      return Resource(state_.Policies, &Exchange::CheckPolicy);
    if (Is("*", "/_component_template/*"))
      return Resource(state_.Components, &Exchange::CheckComponent);
    if (Is("*", "/_index_template/*")) return Resource(state_.Templates, &Exchange::CheckTemplate);
    Require(Is("PUT", "/[!_]*"), "no handler found");
    return PutIndex(request_.Target.substr(1));
  }

 private:
  bool Is(const std::string& method, const std::string& target) const {
    return Matches(method, request_.Method) && Matches(target, request_.Target);
  }

  std::string Name() const { return request_.Target.substr(request_.Target.rfind('/') + 1); }

  // `check` gives the status of a successful PUT.
  HttpReply Resource(Store& store, int (Exchange::*check)(const json::object&) const) {
    if (request_.Method == "GET") {
      Require(store.contains(Name()), "not found", 404);
      return {200, serialize(store.at(Name()))};
    }
    Require(request_.Method == "PUT", "method not allowed", 405);
    const json::object body = ParseStrictObject(request_.Body);
    // The check throws before the store is touched, so a refused PUT leaves the earlier object in
    // place. A PUT under a known name replaces it, unless the check forbids that.
    const int status = (this->*check)(body);
    store[Name()] = body;
    return Acknowledged(status);
  }

  int CheckPolicy(const json::object& body) const {
    RequireOnly(body, "policy");
    if (engine_ == SearchEngine::Elasticsearch) {
      RequireOnly(body.at("policy"), "phases");
      return 200;
    }
    RequireOnly(body.at("policy"), "description default_state schema_version states ism_template");
    Require(!state_.Policies.contains(Name()), "version conflict", 409);
    return 201;
  }

  int CheckComponent(const json::object& body) const {
    RequireOnly(body, "version template _meta");
    SearchSchema(engine_).Merge(body.at("template"));
    return 200;
  }

  int CheckTemplate(const json::object& body) const {
    std::string members = "version _meta index_patterns priority composed_of data_stream template";
    if (engine_ == SearchEngine::Elasticsearch) members += " allow_auto_create";
    RequireOnly(body, members);
    // A template may replace itself, and overlapping patterns are fine as long as the priorities
    // differ; `NewIndex` relies on that to find one best match.
    for (const auto& [name, other] : state_.Templates) {
      Require(name == Name() || other.at("priority") != body.at("priority") ||
                  !Overlap(Pattern(other), Pattern(body)),
              "the pattern overlaps that of " + name);
    }
    Compose(body).Validate();
    return 200;
  }

  // Merges the components in the listed order and the template's own part last, so a later setting
  // or field mapping replaces an earlier one of the same path. Dynamic templates are appended
  // instead, and there the earliest match wins.
  SearchSchema Compose(const json::object& indexTemplate) const {
    SearchSchema schema(engine_);
    for (const json::value& name : indexTemplate.at("composed_of").as_array()) {
      const json::object* component = base::Find(state_.Components, name.as_string().c_str());
      Require(component != nullptr, "missing component " + serialize(name));
      schema.Merge(component->at("template"));
    }
    schema.Merge(indexTemplate.at("template"));
    return schema;
  }

  // Checks the name and builds the index but does not store it; the callers do.
  Index NewIndex(const std::string& name) const {
    Require(
        name == base::ToLower(name) && name.find_first_of(R"( \/*?"<>|,#:%)") == std::string::npos,
        "invalid index name " + name);
    Require(!state_.Indices.contains(name) && !state_.WriteIndices.contains(name),
            name + " already exists");
    const json::object* best = nullptr;
    for (const auto& [id, candidate] : state_.Templates) {
      if (!Matches(Pattern(candidate), name)) continue;
      if (!best || candidate.at("priority").as_int64() > best->at("priority").as_int64())
        best = &candidate;
    }
    return best ? Index{Compose(*best), best->contains("data_stream")}
                : Index{SearchSchema(engine_)};
  }

  HttpReply PutIndex(const std::string& name) {
    const json::object body = ParseStrictObject(request_.Body);
    RequireOnly(body, "aliases");
    Index index = NewIndex(name);
    Require(!index.IsDataStream, name + " matches a data stream's template");
    for (const auto& [key, options] : body.at("aliases").as_object()) {
      const std::string alias(key);
      Require(options == json::object{{"is_write_index", true}}, "not a write alias");
      Require(!state_.Indices.contains(alias), "an index has the name of the alias " + alias);
      Require(state_.WriteIndices.emplace(alias, name).second, alias + " has a write index");
    }
    state_.Indices.emplace(name, std::move(index));
    return Acknowledged();
  }

  // Resolves a write alias first, then an index, and otherwise creates the index from the
  // templates. A reference into the map stays valid when other indices are added.
  Index& Target(const std::string& name) {
    if (const std::string* index = base::Find(state_.WriteIndices, name))
      return state_.Indices.at(*index);
    if (Index* index = base::Find(state_.Indices, name)) return *index;
    if (name.ends_with("-rollover")) state_.Problems.push_back("created the plain index " + name);
    return state_.Indices.emplace(name, NewIndex(name)).first->second;
  }

  // Stores one document, or throws before storing it. Values that do not fit their mapping are
  // noted as problems but do not stop the document; a repeated time series point does, with 409.
  void Write(std::string_view action, Index& index, std::string_view text) {
    const json::object document = ParseStrictObject(text);
    Require(action == "create" || !index.IsDataStream, "a data stream takes only create");
    if (index.Schema.IsTimeSeries()) {
      Require(index.Points.insert(index.Schema.SeriesPoint(document)).second,
              "repeated point " + std::string(text), 409);
    }
    const SearchSchema::Findings findings = index.Schema.Accept(document);
    std::ranges::copy(findings.Malformed, std::back_inserter(state_.Problems));
    index.Guessed.insert(findings.Guessed.begin(), findings.Guessed.end());
    index.Documents.push_back(document);
  }

  // `Document` points into the request's body, while the other two are copies, because the parsed
  // action line dies with its loop pass.
  struct Item {
    std::string Action;
    std::string Index;
    std::string_view Document;
  };

  std::vector<Item> ParseBulk() const {
    // The final line feed leaves an empty last piece, so `lines[++i]` stays in range even if the
    // last action has no document.
    Require(request_.Body.ends_with('\n'), "the bulk request must end with a line feed");
    // "/a/_bulk" splits into "", "a" and "_bulk", so this is "a"; for "/_bulk" it is "_bulk"
    // itself, which below means that the URL names no index.
    const std::string_view inUrl = base::Split(request_.Target, '/')[1];
    const std::vector<std::string_view> lines = base::Split(request_.Body, '\n');
    std::vector<Item> items;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].empty()) continue;
      const json::value line = ParseStrictObject(lines[i]);
      Require(RequireOnly(line, "index create").size() == 1, "malformed action");
      const auto& [action, options] = *line.get_object().begin();
      const json::value* named = RequireOnly(options, "_index").if_contains("_index");
      Require(named || inUrl != "_bulk", "index is missing");
      items.push_back({std::string(action), named ? named->as_string().c_str() : std::string(inUrl),
                       lines[++i]});
    }
    return items;
  }

  HttpReply Bulk() {
    json::array results;
    bool errors = false;
    // The whole body is parsed before the first write, so a malformed action line refuses the
    // request with nothing stored. A refusal while writing fails only its own item, and the reply
    // is still 200 with "errors" set to true.
    for (const Item& item : ParseBulk()) {
      json::object result{{"status", 201}};
      try {
        Write(item.Action, Target(item.Index), item.Document);
      } catch (const Refusal& refusal) {
        state_.Problems.push_back(refusal.Reason);
        result = ErrorBody(refusal);
        errors = true;
      }
      results.push_back(json::object{{item.Action, result}});
    }
    return {200, serialize(json::object{{"errors", errors}, {"items", results}})};
  }

  const SearchEngine engine_;
  SearchCluster::State& state_;
  const HttpRequest& request_;
};

std::string DefaultLogin(SearchEngine engine) {
  const std::string_view login =
      engine == SearchEngine::Elasticsearch ? "elastic:plovitar" : "admin:quorv";
  // Base64 has no characters that are special to `fnmatch`, so as a pattern this matches only
  // itself.
  return "Basic " + base::EncodeBase64(base::AsBytes(login));
}

}  // namespace

// The server listens from its construction, so it must stay the last member: the state and the
// interceptor then exist before the first request and outlive the last.
SearchCluster::SearchCluster(SearchEngine engine, std::string authorization,
                             HttpStubOptions options)
    : engine_(engine),
      authorization_(authorization.empty() ? DefaultLogin(engine) : std::move(authorization)),
      server_([this](const HttpRequest& request) { return Handle(request); }, options) {}

HttpReply SearchCluster::Handle(const HttpRequest& request) {
  // Copies the interceptor and lets go of its lock before the call, so an interceptor may itself
  // call `Intercept` or read the state.
  if (const Interceptor interceptor = *interceptor_.Lock()) {
    if (const std::optional<HttpReply> reply = interceptor(request)) return *reply;
  }
  const auto state = state_.Lock();
  Refusal refusal;
  try {
    Require(Matches(authorization_, request.Header("Authorization")), "Unauthorized", 401);
    Require(request.Body.empty() || request.Header("Content-Type") == "application/json",
            "unsupported Content-Type", 406);
    return Exchange(engine_, *state, request).Route();
  } catch (const Refusal& thrown) {
    refusal = thrown;
  } catch (const std::exception& misshapen) {
    refusal = {misshapen.what()};
  }
  if (refusal.Status != 404)
    state->Problems.push_back(
        fmt::format("{} {}: {}", request.Method, request.Target, refusal.Reason));
  if (request.Method == "HEAD") return {refusal.Status};
  const bool plainText = refusal.Status == 401 && engine_ == SearchEngine::OpenSearch;
  return {refusal.Status, plainText ? refusal.Reason : serialize(ErrorBody(refusal))};
}

std::vector<std::string> SearchCluster::Calls() const {
  std::vector<std::string> calls;
  for (const HttpRequest& request : server_.Requests())
    calls.push_back(request.Method + " " + request.Target);
  return calls;
}

// Takes the lock anew for each look, so requests get in between. `index` must be the real name, as
// aliases are not resolved. Nothing removes documents, so what was seen still stands when the lock
// is taken again.
std::vector<json::object> SearchCluster::WaitForDocuments(const std::string& index,
                                                          size_t count) const {
  const bool came = WaitFor([&] {
    const auto state = state_.Lock();
    const Index* found = base::Find(state->Indices, index);
    return found && found->Documents.size() >= count;
  });
  const auto state = state_.Lock();
  if (came) return state->Indices.at(index).Documents;
  throw std::runtime_error(
      fmt::format("no documents in {}: {}", index, base::Join(state->Problems, "\n")));
}

}  // namespace marrowgate::testkit
