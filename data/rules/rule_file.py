"""Writes a state-rule file (the soldiers', the upper body's, the dogs', the critters' and the
vehicles' rule files share one layout): the state names, the rule names, then each rule's moves
as "FROM TO" pairs of state names."""


def _rows(names, per_line):
    return ["  " + " ".join(names[i:i + per_line]) for i in range(0, len(names), per_line)]


def write_rule_file(path, heading, states, rule_names, rules, states_per_line=8, names_per_line=8,
                    drop_self=True):
    """heading: the lines before "VERSION 1"; rules: (name, moves) in file order, each move a
    (source states, target state) pair; drop_self leaves out a move from a state to itself."""
    out = list(heading) + ["VERSION 1", "STATE_NAMES %d" % len(states)]
    out += _rows(states, states_per_line)
    out += ["END_STATE_NAMES", "RULE_NAMES %d" % len(rule_names)]
    out += _rows(rule_names, names_per_line)
    out += ["END_RULE_NAMES", "RULES"]
    for name, moves in rules:
        out.append("RULE %s" % name)
        for sources, target in moves:
            out += ["  %s %s" % (states[s], states[target]) for s in sources if not (drop_self and s == target)]
        out.append("END_RULE")
    out.append("END_RULES")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
