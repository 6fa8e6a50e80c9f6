/*
 * Holds the hand-written topics of the block-language part of the reference page as one fixed
 * table and turns them into HTML. languageSection wraps every topic in an h3 subsection whose id
 * is the topic's anchor and whose heading comes from bilingual, so the current language at call
 * time decides whether the Japanese appears. Each topic's explanation is already HTML and is
 * copied as it stands, while its sample is plain program text that appendSample escapes into a pre
 * block. languageTopics hands out the same table in the same order, and referencePage uses it to
 * build the navigation list, so the page's subsections and its links follow one order.
 */
#include "reference/language_section.h"

#include <array>

#include "reference/reference_page.h"

namespace orvex::reference {

namespace {

// Entries appear on the page in this order, and the navigation list follows it too. The count in
// the type must equal the number of entries: a larger count would leave trailing topics with empty
// fields that languageSection would still emit as sections with an empty id. The html field goes
// out unescaped, so a literal <, > or & in the prose must already be written as an entity, as in
// the expressions topic. The sample field is plain text because appendSample escapes it. An empty
// sample, as in the statements and include topics, means no sample block. Anchors share one id
// space with the rest of the page: the constants topic links to #datafiles, which projectSection
// defines.
constexpr std::array<LanguageTopic, 10> kTopics = {{
    {"program", "プログラムの形", "Shape of a program",
     R"(<p>A program is declarations and user functions, in any order, followed by exactly one main procedure
<code>proc{ ... }</code>. The main procedure runs once per computation period (one <em>step</em>);
the simulator runs it step after step and records the chosen signals every <em>thin</em>-th step.
All pages of a project (the main sheet and the additional pages) are compiled together as one
program; <code>proc</code> belongs on the main sheet.</p>
<ul>
<li><code>//</code> starts a comment that runs to the end of the line; there is no other comment.</li>
<li>A name is a letter or <code>_</code>, then letters, digits and <code>_</code>. Names, keywords and built-ins are case-sensitive.</li>
<li>Numbers are decimal (<code>3</code>, <code>0.25</code>, <code>-1.5</code>) or hexadecimal with a lower-case
<code>0x</code> (<code>0x1F</code>, at most <code>0x7fffff</code>). There is no exponent: <code>1e3</code> is the number 1 followed by the name e3.</li>
<li>Every value is a single-precision number. True is any value greater than 0; comparisons give 1 or 0.</li>
<li>Every statement ends with <code>;</code>.</li>
</ul>)",
     "// a first-order lag of a square wave\n"
     "var u;                  // signals\n"
     "var y;\n"
     "proc{\n"
     "  u = w_sqr(1, 0, 1);   // period 1 s, phase 0, amplitude 1\n"
     "  y = lag1(u, tau);     // tau is a parameter\n"
     "}\n"},
    {"names", "信号・パラメータ・定数", "Signals, parameters and constants",
     R"(<ul>
<li><code>var NAME;</code> declares a <em>signal</em>; <code>var NAME = 1.5;</code> gives it the value it has when a run
starts (otherwise 0). Signals can be recorded and drawn as curves. A name that is first assigned in
<code>proc</code> without a declaration becomes a signal too.</li>
<li>A name that is read but never assigned or declared becomes a <em>parameter</em>: the simulator lists it, its
adjuster changes it (also while the unit runs), and the project keeps its value in an <code>@</code> line.
A misspelt signal name therefore becomes a new parameter with the value 0: look at the parameter list after a compile.</li>
<li><code>NAME = 2;</code> declares a <em>named constant</em>. It cannot be assigned (error 107) and may give a size
that must be written directly, such as the length of <code>delay</code> or the size of an array (not the size of
<code>fft</code>, which is one of the numbers 64, 128, 256 and 512).</li>
<li><code>NAME = "file.txt";</code> declares a <em>string constant</em>, the name of a data file in the project's
folder. The built-ins that read a data file take such a name as their last argument.</li>
</ul>)",
     "var level = 0.5;        // a signal with a starting value\n"
     "var out;\n"
     "gain = 2;               // a named constant\n"
     "coef = \"fir16.txt\";     // a data file\n"
     "proc{\n"
     "  out = fir(level, 16, coef) * gain + offset;   // offset is a parameter\n"
     "}\n"},
    {"statements", "文", "Statements",
     R"(<ul>
<li>Assignment: <code>NAME = expression;</code>, or to an array element <code>NAME[index] = expression;</code>.</li>
<li>A built-in call on its own: <code>mulMatV(w, v, 2, 3, m);</code> (for the built-ins that give no value).</li>
<li><code>if</code> / <code>elsif</code> / <code>else</code> and <code>while</code> (below).</li>
<li><code>var NAME;</code> inside <code>proc</code> or a user function declares a name there (without a starting value).</li>
</ul>
<p>A block <code>{ ... }</code> holds at least one statement.</p>)",
     ""},
    {"expressions", "式と演算子", "Expressions and operators",
     R"(<p><code>*</code> and <code>/</code> bind tighter than the other operators. <strong>All fourteen other binary
operators, <code>+ - % &lt; &gt; &lt;= &gt;= == != &amp;&amp; || &amp; | ^</code>, share one precedence level</strong>
and are taken from left to right: <code>a &lt; b &amp;&amp; c &lt; d</code> means <code>((a &lt; b) &amp;&amp; c) &lt; d</code>
and <code>a + b % c</code> means <code>(a + b) % c</code>. Put parentheses around comparisons and around
anything that must be computed first. Prefix <code>-x</code> is <code>0 - x</code> and binds to the factor after it
(<code>-a * b</code> is <code>(0 - a) * b</code>); prefix <code>!x</code> is 1 when x is not greater than 0.
Each operator is listed with the built-ins (<a href="#operators">operators</a>).</p>)",
     "var a;\n"
     "var b;\n"
     "var inside;\n"
     "proc{\n"
     "  a = w_sin(1, 0, 1);\n"
     "  b = -a * 2;                          // (0 - a) * 2\n"
     "  inside = (a > -0.5) && (a < 0.5);    // the parentheses are needed\n"
     "}\n"},
    {"if", "条件分岐", "if / elsif / else",
     R"(<p><code>if C { ... } elsif D { ... } else { ... }</code>: the first part whose condition is greater than 0 runs;
<code>elsif</code> parts and <code>else</code> are optional. A condition needs no parentheses.</p>)",
     "var x;\n"
     "var mode;\n"
     "proc{\n"
     "  x = w_tri(2, 0, 1);\n"
     "  if x > 0.5 {\n"
     "    mode = 2;\n"
     "  } elsif x > -0.5 {\n"
     "    mode = 1;\n"
     "  } else {\n"
     "    mode = 0;\n"
     "  }\n"
     "}\n"},
    {"while", "繰り返し", "while",
     R"(<p><code>while C { ... }</code> repeats its block as long as C is greater than 0, all within the current step.
The loop must end within the step; the simulator stops a run whose step loops without end and says so.</p>)",
     "array a[8];\n"
     "var i;\n"
     "var total;\n"
     "proc{\n"
     "  i = 0;\n"
     "  total = 0;\n"
     "  while i < 8 {\n"
     "    total = total + a[i];\n"
     "    i = i + 1;\n"
     "  }\n"
     "}\n"},
    {"arrays", "配列と別名", "Arrays and aliases",
     R"(<ul>
<li><code>array NAME[N];</code> declares N signals <code>NAME[0]</code> to <code>NAME[N-1]</code>. N is a number
written directly (or a named constant).</li>
<li>An index is any expression, cut toward 0 to a whole number; a number written as the index must lie inside the array.</li>
<li><code>alias NAME = a, b, , d;</code> names the elements 0, 1 and 3; <code>alias NAME[2] = c, d;</code> starts at
element 2; <code>alias NAME[0-3] = s;</code> names elements 0 to 3 s0, s1, s2, s3. An alias is a signal.</li>
<li><code>fft</code> and <code>mulMatV</code> take a whole array by its name.</li>
</ul>)",
     "array buf[4];\n"
     "alias buf = first, second;\n"
     "alias buf[2-3] = t2;    // t2 and t3\n"
     "var k;\n"
     "proc{\n"
     "  buf[k] = w_sin(0.1, 0, 1);\n"
     "  k = (k + 1) % 4;\n"
     "  t3 = first + second;\n"
     "}\n"},
    {"functions", "ユーザ関数", "User functions",
     R"(<p>A user function is defined before <code>proc</code> as <code>NAME(p1, p2, ...){ statements }</code> and holds
exactly one <code>return expression;</code>, whose value is the value of the call. Every call is expanded in place:
the built-ins inside it keep a state of their own at each call, and names first assigned inside are private to
that call, while signals declared with <code>var</code> are shared. A function can call only the functions defined
before it (so no recursion); a program has at most seven of them. <code>auxfunc(NAME)</code> reads the private
name NAME of the function call expanded last.</p>)",
     "lag2(x, t){\n"
     "  a = lag1(x, t);        // a is private to each call\n"
     "  b = lag1(a, t);\n"
     "  return b;\n"
     "}\n"
     "var u;\n"
     "var fast;\n"
     "var slow;\n"
     "proc{\n"
     "  u = w_sqr(2, 0, 1);\n"
     "  fast = lag2(u, 0.05);\n"
     "  slow = lag2(u, tau) * 0.5;\n"
     "}\n"},
    {"constants", "名前付き定数とデータファイル", "Named constants and data files",
     R"(<p>Named constants (<code>NAME = number;</code>) keep their value for the whole run, unlike parameters. The
built-ins <code>w_udef</code>, <code>polyLine</code>, <code>stepLine</code>, <code>iir</code>, <code>fir</code>,
<code>mulMatV</code> and <code>Fin</code> read numbers from a data file named by a string constant; the file lies in
the project's folder and is read when a run starts (see <a href="#datafiles">data files</a>).
Sizes such as the tap count of <code>fir</code> are written as numbers or named constants, never as expressions.</p>)",
     "taps = 16;\n"
     "coef = \"fir16.txt\";\n"
     "var x;\n"
     "var y;\n"
     "proc{\n"
     "  x = w_sqr(0.1, 0, 1);\n"
     "  y = fir(x, taps, coef);\n"
     "}\n"},
    {"include", "インクルード", "include",
     R"(<p><code>include "common.txt";</code> puts the text of that file, read from the project's folder, in the place
of the statement. An included file cannot include further files, and a file that is open as a page of the project
cannot be included.</p>)",
     ""},
}};

// Escaping is needed because samples hold characters such as < in "a < 0.5", && and the quotes
// around "fir16.txt". Without it, the browser would read these as markup. An empty sample returns
// before any tag is written, so a topic without a sample gets no empty pre box.
void appendSample(std::string& html, std::string_view sample) {
  if (sample.empty()) return;
  html += "<pre class=\"sample\">";
  html += htmlEscape(sample);
  html += "</pre>\n";
}

}  // namespace

// Returns a view over the static table rather than a copy, so the span stays valid for the whole
// program and matches languageSection entry for entry.
std::span<const LanguageTopic> languageTopics() { return kTopics; }

// Builds the whole section in one string: the h2 with id "language", then one nested section per
// topic in table order, then the closing tag. Every call rebuilds it from the table, so a change
// of the current language between calls changes the headings.
std::string languageSection() {
  // bilingual escapes only the English half, so the Japanese heading text written here must not
  // contain markup characters.
  std::string html = "<section id=\"language\">\n<h2>" + bilingual("ブロック言語", "The block language") + "</h2>\n";
  for (const LanguageTopic& topic : kTopics) {
    // The anchor goes into the id attribute unescaped, so anchors must stay plain identifier text.
    // They are also the targets of the navigation links referencePage builds from languageTopics.
    html += "<section id=\"" + std::string(topic.anchor) + "\">\n<h3>" + bilingual(topic.japanese, topic.english) +
            "</h3>\n";
    // Copied raw on purpose: the explanation carries its own p, ul, code and a tags.
    html += topic.html;
    // Ends the explanation on its own line before the optional pre block, keeping the generated
    // source readable.
    html += "\n";
    appendSample(html, topic.sample);
    html += "</section>\n";
  }
  html += "</section>\n";
  return html;
}

}  // namespace orvex::reference
