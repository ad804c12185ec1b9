#!/usr/bin/env python3
"""Peers on the same words: hunspell's command line and pyenchant.

For the project's test dictionary (xx_TEST) and for the machine's en_US, the words `htcli spell --langs TAG` calls
wrong must be those `hunspell -d DICT -l` lists, less the words the checker's own rules accept before it asks a
dictionary (capitals only, no cased letter, a capital after the first character); and the suggestions it prints
must be pyenchant's for the same dictionary, in the same order.

    spell_oracle.py HTCLI SPELL_DATA   (SPELL_DATA: tests/data/spell)

Exit status: 0 when they agree, 1 on a disagreement (printed), 77 when a peer is not installed.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

# Words hunspell's tokenizer keeps whole: letters and digits, no apostrophes or hyphens.
TEST_WORDS = """hello Hello HELLO hellos paris Paris wrod word words woods rods wood cafe café naive naïve Straße strasse
kiten kitten sitting siting flaw flaws lawn colour color teh the NASA nasa iPhone McDonald 123 x1 world wrold
sitten kitting""".split()

EN_WORDS = """the quick brown fox jumps over lazy dog teh recieve receive seperate separate definately definitely
accomodate accommodate occurence occurrence London london Monday monday HELLO XYZZY iPhone eBay McDonald heLLo
123 4th wierd weird untill until beleive believe tommorow tomorrow grammer grammar neccessary necessary
embarass embarrass goverment government enviroment environment calender calendar arguement argument
publically publicly thier their wich which freind friend becuase because""".split()


def fail(message):
    print("spell oracle disagrees: " + message)
    sys.exit(1)


def rules_accept(word):
    """The checker's rules before it asks a dictionary (simple case mapping: a letter whose full mapping has
    several characters maps to itself)."""
    def upper(c):
        u = c.upper()
        return u if len(u) == 1 else c

    def lower(c):
        l = c.lower()
        return l if len(l) == 1 else c

    return word == "" or all(upper(c) == c for c in word) or any(lower(c) != c for c in word[1:])


def htcli_answers(htcli, tag, words, env):
    out = subprocess.run([htcli, "spell", "--langs", tag, "--suggest", "--"] + words, env=env, check=True,
                         capture_output=True, text=True).stdout.splitlines()
    if not out or out[0] == "langs -":
        return None
    wrong, suggestions = set(), {}
    for line in out[1:]:
        kind, rest = line.split(" ", 1)
        decoder = json.JSONDecoder()
        word, end = decoder.raw_decode(rest)
        value = rest[end:].strip()
        if kind == "word":
            if value == "wrong":
                wrong.add(word)
        elif kind == "suggest":
            suggestions[word] = json.loads(value)
    return wrong, suggestions


def hunspell_wrong(dictionary, words):
    with tempfile.NamedTemporaryFile("w", encoding="utf-8", suffix=".txt", delete=False) as f:
        f.write("\n".join(words) + "\n")
        name = f.name
    try:
        with open(name, "rb") as stdin:
            out = subprocess.run(["hunspell", "-d", dictionary, "-i", "utf-8", "-l"], stdin=stdin, check=True,
                                 capture_output=True).stdout.decode("utf-8")
    finally:
        os.unlink(name)
    return set(out.split())


def compare(htcli, tag, dictionary, words, env, enchant):
    answers = htcli_answers(htcli, tag, words, env)
    if answers is None:
        print("%s: no such dictionary here, not compared" % tag)
        return
    wrong, suggestions = answers
    expected = {w for w in hunspell_wrong(dictionary, words) if not rules_accept(w)}
    if wrong != expected:
        fail("%s wrong words: htcli %s, hunspell less the rules %s" % (tag, sorted(wrong), sorted(expected)))
    broker = enchant.Broker()
    broker.set_ordering(tag, "hunspell")
    peer = broker.request_dict(tag)
    for word in words:
        if suggestions.get(word) != peer.suggest(word):
            fail("%s suggestions for %r: htcli %r, pyenchant %r" % (tag, word, suggestions.get(word),
                                                                    peer.suggest(word)))
    print("%s: %d words, %d wrong, suggestions agree" % (tag, len(words), len(wrong)))


def main():
    htcli, data = sys.argv[1], sys.argv[2]
    try:
        import enchant  # noqa: F401  (only to see whether it is there)
    except ImportError:
        # A Python of its own (pyenv, a virtual environment) may lack the system's pyenchant.
        system = "/usr/bin/python3"
        if os.path.realpath(sys.executable) != os.path.realpath(system) and os.path.exists(system):
            os.execv(system, [system] + sys.argv)
        print("pyenchant (python3-enchant) is not installed")
        return 77
    if not shutil.which("hunspell"):
        print("hunspell is not installed")
        return 77
    with tempfile.TemporaryDirectory() as config:
        # Enchant writes personal word lists into its configuration folder: a copy, never the source tree. It
        # reads the folder when a broker starts, so the variable is set before pyenchant makes its own.
        shutil.copytree(data, config, dirs_exist_ok=True)
        os.environ["ENCHANT_CONFIG_DIR"] = config
        import enchant
        env = dict(os.environ)
        compare(htcli, "xx_TEST", os.path.join(config, "hunspell", "xx_TEST"), TEST_WORDS, env, enchant)
        compare(htcli, "en_US", "en_US", EN_WORDS, env, enchant)
    return 0


if __name__ == "__main__":
    sys.exit(main())
