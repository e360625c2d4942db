GET CSV='scores.csv'.
VARIABLE LABELS v1 'never closed.

COMMENT don't let the apostrophe swallow the next command.
VARIABLE LABELS v2 'Closed'.
SAVE CSV='quotes.csv'.
