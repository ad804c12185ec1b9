// The script engine against Lua 5.4 (the peer, linked into this benchmark only) on the same work in the same run.
//
// Parsing: 10,000 generated expressions, parsed by the expression parser one after another, against
// luaL_loadbuffer of the same expressions written as Lua statements ("x = EXPR"); goal: at most Lua's time.
// Evaluation: one expression of variables and numbers, evaluated again and again; after its first run an
// evaluation allocates nothing (reported as allocations per evaluation).
// Programs: bench/script_programs/*.pas run by the engine (parsed, compiled and run) against the same programs in
// *.lua run by embedded Lua 5.4, in the same process: fib(32) recursive, 25 million passes of nested integer loops,
// 50,000 string appends, and fill, reverse and sum of a 5-million-element array. Goal: each at most twice Lua's
// time, and at most Lua's on two of the four. Library: a 100,000-line text built with TStringList.Add and Text
// (table.insert and table.concat in Lua) and 1 million IntToStr/StrToInt round trips (tostring and tonumber);
// goal: each at most Lua's time.
// Native members: 5 million calls of a published method of a native object (one Integer in, one out) and 5 million
// reads of a published Integer property, each in a script loop, against the same loops in Lua calling a C function
// through a userdata's metatable (a method in its __index table, and an __index function answering the property).
// Goal: each at most Lua's time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "alloc_counter.h"
#include "platform/rtl/object.h"
#include "platform/rtl/reflection.h"
#include "platform/rtl/unicode.h"
#include "platform/rtl/variant.h"
#include "script/script_engine.h"
#include "script/script_expression.h"
#include "script/script_startup.h"
#include "script/script_tokenizer.h"

#ifdef TAMBERLOOK_BENCH_LUA
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace ht {
// The native object of the member benchmarks.
class TBenchCounter : public TObject {
  HT_DECLARE_CLASS(TBenchCounter, TObject)
 public:
  Integer Twice(Integer X) { return X * 2 + FValue; }
  Integer Value() const { return FValue; }
  Integer FValue = 7;
};
HT_DEFINE_CLASS(TBenchCounter)
}  // namespace ht

namespace {

constexpr int kExpressions = 10000;

// A deterministic generator of arithmetic and logical expressions over a few variables, written once in the
// script's syntax and once in Lua's.
class TExpressionWriter {
 public:
  void Write(int depth, std::string& pas, std::string& lua) {
    const unsigned pick = Next() % (depth > 3 ? 3 : 10);
    if (pick < 3) {
      Operand(pas, lua);
      return;
    }
    if (pick == 3) {
      pas += "(";
      lua += "(";
      Write(depth + 1, pas, lua);
      pas += ")";
      lua += ")";
      return;
    }
    if (pick == 4) {
      pas += "-";
      lua += "-";
      Operand(pas, lua);
      return;
    }
    static const char* const kPas[] = {" + ", " - ", " * ", " / ", " < ", " <> ", " >= ", " = "};
    static const char* const kLua[] = {" + ", " - ", " * ", " / ", " < ", " ~= ", " >= ", " == "};
    const unsigned op = Next() % 4;
    Write(depth + 1, pas, lua);
    pas += kPas[op];
    lua += kLua[op];
    Write(depth + 1, pas, lua);
    if (Next() % 4 == 0) {
      const unsigned cmp = 4 + Next() % 4;
      pas += kPas[cmp];
      lua += kLua[cmp];
      Operand(pas, lua);
    }
  }

 private:
  unsigned Next() {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<unsigned>(state >> 33);
  }
  void Operand(std::string& pas, std::string& lua) {
    static const char* const kNames[] = {"alpha", "beta", "gamma", "delta", "x", "y", "count", "total"};
    std::string s;
    switch (Next() % 3) {
      case 0: s = kNames[Next() % 8]; break;
      case 1: s = std::to_string(Next() % 100000); break;
      default: s = std::to_string(Next() % 1000) + "." + std::to_string(Next() % 100); break;
    }
    pas += s;
    lua += s;
  }
  uint64_t state = 42;
};

struct TInputs {
  std::string Pascal, Lua;
  int Tokens = 0;
};

const TInputs& Inputs() {
  static const TInputs inputs = [] {
    TInputs in;
    TExpressionWriter w;
    for (int i = 0; i < kExpressions; ++i) {
      std::string pas, lua;
      w.Write(0, pas, lua);
      in.Pascal += pas + ";\n";
      in.Lua += "x = " + lua + "\n";
    }
    ht::TScriptTokenizer tk(ht::Utf8ToUtf16(in.Pascal));
    while (tk.NextNonSpace()) ++in.Tokens;
    return in;
  }();
  return inputs;
}

void ParseExpressions(benchmark::State& state) {
  const ht::String text = ht::Utf8ToUtf16(Inputs().Pascal);
  int parsed = 0;
  for (auto _ : state) {
    ht::THtScriptParser engine(text);
    ht::TScriptTokenizer& tk = *engine.Tokenizer;
    tk.NextNonSpace();
    parsed = 0;
    while (!tk.Empty) {
      ht::TScriptExpression e;
      e.ParseTokens(&engine);
      ++parsed;
      tk.NextNonSpace();  // the ";"
    }
    benchmark::DoNotOptimize(parsed);
  }
  if (parsed != kExpressions) state.SkipWithError("not every expression parsed");
  state.counters["bytes"] = static_cast<double>(Inputs().Pascal.size());
  state.counters["tokens"] = Inputs().Tokens;
  state.SetItemsProcessed(state.iterations() * kExpressions);
}
BENCHMARK(ParseExpressions)->Unit(benchmark::kMillisecond);

#ifdef TAMBERLOOK_BENCH_LUA
void LuaLoadBuffer(benchmark::State& state) {
  lua_State* L = luaL_newstate();
  const std::string& text = Inputs().Lua;
  for (auto _ : state) {
    if (luaL_loadbuffer(L, text.data(), text.size(), "bench") != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
      break;
    }
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
  }
  lua_close(L);
  state.counters["bytes"] = static_cast<double>(text.size());
  state.SetItemsProcessed(state.iterations() * kExpressions);
}
BENCHMARK(LuaLoadBuffer)->Unit(benchmark::kMillisecond);
#endif

void CalcExpression(benchmark::State& state) {
  ht::THtScriptParser engine(u"((a * 2 + b - 1) div 3 < c * 1.5) and not (a = b) or (c / 2 > 1)");
  engine.SetVar(u"a", ht::Variant(7));
  engine.SetVar(u"b", ht::Variant(3));
  engine.SetVar(u"c", ht::Variant(2.5));
  engine.Tokenizer->NextNonSpace();
  ht::TScriptExpression e;
  e.ParseTokens(&engine);
  benchmark::DoNotOptimize(e.Calc());
  const uint64_t before = htbench::AllocationCount();
  for (auto _ : state) benchmark::DoNotOptimize(e.Calc());
  state.counters["allocs/calc"] =
      static_cast<double>(htbench::AllocationCount() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(CalcExpression);

std::string ProgramText(const std::string& name) {
  std::ifstream f(std::string(TAMBERLOOK_SCRIPT_PROGRAMS) + "/" + name);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

void RunProgram(benchmark::State& state, const char* name) {
  const ht::String text = ht::Utf8ToUtf16(ProgramText(std::string(name) + ".pas"));
  if (text.empty()) {
    state.SkipWithError("program not found");
    return;
  }
  for (auto _ : state) {
    ht::THtScriptParser engine(text);
    engine.Parse();
    engine.Compile();
    engine.Run();
    benchmark::DoNotOptimize(engine.GetVar(u"result"));
  }
}
BENCHMARK_CAPTURE(RunProgram, fib, "fib")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunProgram, loops, "loops")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunProgram, strings, "strings")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunProgram, arrays, "arrays")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunProgram, stringlist, "stringlist")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunProgram, inttostr, "inttostr")->Unit(benchmark::kMillisecond);

#ifdef TAMBERLOOK_BENCH_LUA
void LuaProgram(benchmark::State& state, const char* name) {
  const std::string text = ProgramText(std::string(name) + ".lua");
  if (text.empty()) {
    state.SkipWithError("program not found");
    return;
  }
  for (auto _ : state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    if (luaL_dostring(L, text.c_str()) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
  }
}
BENCHMARK_CAPTURE(LuaProgram, fib, "fib")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LuaProgram, loops, "loops")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LuaProgram, strings, "strings")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LuaProgram, arrays, "arrays")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LuaProgram, stringlist, "stringlist")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LuaProgram, inttostr, "inttostr")->Unit(benchmark::kMillisecond);
#endif

constexpr int kMemberCalls = 5000000;

void NativeMember(benchmark::State& state, const char* body) {
  static const bool published = [] {
    ht::PublishClass<ht::TBenchCounter>()
        .Method(u"Twice", &ht::TBenchCounter::Twice)
        .ReadOnlyProperty(u"Value", &ht::TBenchCounter::Value);
    return true;
  }();
  (void)published;
  ht::TBenchCounter counter;
  const std::string text = "var c, i, s; begin c := counter; s := 0; for i := 1 to " + std::to_string(kMemberCalls) +
                           " do " + body + "; result := s end";
  for (auto _ : state) {
    ht::THtScriptParser engine(ht::Utf8ToUtf16(text));
    engine.RegisterClass(ht::TBenchCounter::ClassRef());
    engine.SetObj(u"counter", &counter);
    engine.Parse();
    engine.Compile();
    engine.Run();
    benchmark::DoNotOptimize(engine.GetVar(u"result"));
  }
}
BENCHMARK_CAPTURE(NativeMember, method, "s := c.Twice(i)")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(NativeMember, property, "s := c.Value")->Unit(benchmark::kMillisecond);

#ifdef TAMBERLOOK_BENCH_LUA
struct TLuaCounter {
  int Value = 7;
};
int LuaTwice(lua_State* L) {
  auto* c = static_cast<TLuaCounter*>(luaL_checkudata(L, 1, "Counter"));
  lua_pushinteger(L, luaL_checkinteger(L, 2) * 2 + c->Value);
  return 1;
}
int LuaCounterIndex(lua_State* L) {
  auto* c = static_cast<TLuaCounter*>(luaL_checkudata(L, 1, "Counter"));
  const char* key = luaL_checkstring(L, 2);
  if (key[0] == 'v' && std::string_view(key) == "value") {
    lua_pushinteger(L, c->Value);
    return 1;
  }
  if (std::string_view(key) == "twice") {
    lua_pushcfunction(L, LuaTwice);
    return 1;
  }
  return 0;
}
void LuaNativeMember(benchmark::State& state, const char* body, bool indexFunction) {
  const std::string text = "local c = counter; local s = 0; for i = 1, " + std::to_string(kMemberCalls) + " do " +
                           body + " end; result = s";
  for (auto _ : state) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    auto* c = static_cast<TLuaCounter*>(lua_newuserdatauv(L, sizeof(TLuaCounter), 0));
    new (c) TLuaCounter();
    luaL_newmetatable(L, "Counter");
    if (indexFunction) {
      lua_pushcfunction(L, LuaCounterIndex);
    } else {
      lua_newtable(L);
      lua_pushcfunction(L, LuaTwice);
      lua_setfield(L, -2, "twice");
    }
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, "counter");
    if (luaL_dostring(L, text.c_str()) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
    lua_close(L);
  }
}
BENCHMARK_CAPTURE(LuaNativeMember, method, "s = c:twice(i)", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LuaNativeMember, property, "s = c.value", true)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv) {
  ht::ScriptStartup();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ht::ScriptShutdown();
  return 0;
}
