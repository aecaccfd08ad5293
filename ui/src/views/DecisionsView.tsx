import { useEffect, useRef, useState, type FormEvent } from "react";
import * as core from "../bridge/commands";
import type { DecisionDetail } from "../bridge/types";
import { useLatestAnswer } from "../hooks/useLatestAnswer";
import { errorText } from "../text/errorText";
import { Button } from "../widgets/Button";
import { parseYear, searchRows, type DecisionRow } from "./decisions/searchRows";
import { foundValues } from "./personalData";
import { SignInInvite } from "./SignInInvite";
import { CopyIcon, ScalesIcon, SearchIcon, ShieldAlertIcon } from "../widgets/icons";
import "./decisions/decisions.css";

export interface DecisionsViewProps {
  signedIn: boolean;
  onSignIn?: () => void;
}

/** The "karar" view: court-decision search. */
export function DecisionsView({ signedIn, onSignIn }: DecisionsViewProps) {
  if (!signedIn) {
    return (
      <SignInInvite
        icon={ScalesIcon}
        label="Karar"
        line="Emsal karar araması Mirvak hesabıyla çalışır"
        onSignIn={onSignIn}
      />
    );
  }
  return <DecisionSearch />;
}

interface Warning {
  masked: string;
  found: string[];
}

const COPIED_FOR_MS = 1600;

function DecisionSearch() {
  const [query, setQuery] = useState("");
  const [fromYear, setFromYear] = useState("");
  const [toYear, setToYear] = useState("");
  const [searching, setSearching] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [warning, setWarning] = useState<Warning | null>(null);
  const [results, setResults] = useState<DecisionRow[] | null>(null);
  const [detail, setDetail] = useState<DecisionDetail | null>(null);
  const [copied, setCopied] = useState(false);
  // A late answer never overwrites a newer one: a new search drops the check or search under
  // way and the decision being opened; a decision opened drops the one opened before.
  const searches = useLatestAnswer();
  const details = useLatestAnswer();
  const copiedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);

  useEffect(
    () => () => {
      if (copiedTimer.current) clearTimeout(copiedTimer.current);
    },
    [],
  );

  const trimmed = query.trim();
  const canSubmit = !searching && trimmed.length >= 3;

  const runSearch = (text: string) => {
    details.drop();
    setSearching(true);
    setError(null);
    setWarning(null);
    setDetail(null);
    void searches.run(
      () => core.decisionsSearch(text, parseYear(fromYear), parseYear(toYear)),
      (answer) => {
        setResults(searchRows(answer));
        setSearching(false);
      },
      (failure) => {
        setError(errorText(failure));
        setSearching(false);
      },
    );
  };

  const submit = (event?: FormEvent) => {
    event?.preventDefault();
    if (!canSubmit) return;
    const text = trimmed;
    void searches.run(
      () => core.maskingPreview({ conversationId: null, text }),
      (check) => {
        if (check.replaced > 0) {
          setError(null);
          setWarning({ masked: check.masked, found: foundValues(check) });
        } else {
          runSearch(text);
        }
      },
      // Without the check nothing can say the query is free of personal data: send nothing.
      (failure) => setError(errorText(failure)),
    );
  };

  const open = (row: DecisionRow) => {
    if (row.kararId === null) return;
    const id = row.kararId;
    setError(null);
    void details.run(
      () => core.decisionDetail(id),
      setDetail,
      (failure) => setError(errorText(failure)),
    );
  };

  const copyCitation = () => {
    if (!detail) return;
    navigator.clipboard?.writeText(detail.citation).catch(() => undefined);
    setCopied(true);
    if (copiedTimer.current) clearTimeout(copiedTimer.current);
    copiedTimer.current = setTimeout(() => setCopied(false), COPIED_FOR_MS);
  };

  return (
    <section className="decisions-view" aria-label="Karar">
      <div className="decisions-column">
        <form className="decisions-form" onSubmit={submit}>
          <h1 className="decisions-heading">Emsal karar</h1>
          <label className="decisions-query">
            <SearchIcon size={15} />
            <input
              value={query}
              onChange={(event) => setQuery(event.target.value)}
              placeholder="Örn. kira tespit davası hakkaniyet indirimi"
              aria-label="Karar ara"
            />
          </label>
          <div className="decisions-years">
            <span>Karar yılı</span>
            <input
              className="decisions-year"
              value={fromYear}
              onChange={(event) => setFromYear(event.target.value)}
              placeholder="2015"
              inputMode="numeric"
              maxLength={4}
              aria-label="Başlangıç yılı"
            />
            <span>–</span>
            <input
              className="decisions-year"
              value={toYear}
              onChange={(event) => setToYear(event.target.value)}
              placeholder="2026"
              inputMode="numeric"
              maxLength={4}
              aria-label="Bitiş yılı"
            />
            <Button variant="primary" type="submit" disabled={!canSubmit}>
              {searching ? "Aranıyor…" : "Ara"}
            </Button>
          </div>
          <p className="decisions-note">
            Arama sunucuda yapılır ve kullanım hakkınızdan düşer. Sorguya müvekkil adı yazmayın.
          </p>
        </form>
        {warning && (
          <div className="decisions-warning" role="alert">
            <p className="decisions-warning-line">
              <ShieldAlertIcon size={14} />
              <span>Sorguda kişisel veri var: {warning.found.join(", ")}</span>
            </p>
            <p className="decisions-warning-masked">{warning.masked}</p>
            <div className="decisions-warning-buttons">
              <Button onClick={() => setWarning(null)}>Düzenle</Button>
              <Button variant="cloud" onClick={() => runSearch(warning.masked)}>
                Maskelenmiş hâliyle ara
              </Button>
            </div>
          </div>
        )}
        {error && (
          <p className="remote-error" role="alert">
            {error}
          </p>
        )}
        <ResultList rows={results} shownId={detail?.id ?? null} onOpen={open} />
      </div>
      <div className="decisions-reader">
        {detail ? (
          <>
            <header className="decisions-reader-head">
              <h2 className="decisions-citation" title={detail.citation}>
                {detail.citation}
              </h2>
              <Button onClick={copyCitation}>
                <CopyIcon size={14} />
                {copied ? "Kopyalandı" : "Atıfı kopyala"}
              </Button>
            </header>
            <div className="decisions-text-scroll scrollbar-slim">
              <div className="decisions-text">{detail.text}</div>
            </div>
          </>
        ) : (
          <p className="decisions-none">Bir karar seçin.</p>
        )}
      </div>
    </section>
  );
}

interface ResultListProps {
  rows: DecisionRow[] | null;
  shownId: string | null;
  onOpen(row: DecisionRow): void;
}

function ResultList({ rows, shownId, onOpen }: ResultListProps) {
  if (rows === null) return <div className="decisions-results" />;
  if (rows.length === 0) {
    return (
      <div className="decisions-results">
        <p className="decisions-empty">Sonuç bulunamadı.</p>
      </div>
    );
  }
  return (
    <ul className="decisions-results scrollbar-slim" aria-label="Sonuçlar">
      {rows.map((row, at) => (
        <li key={`${row.kararId ?? "-"}-${at}`}>
          <button
            type="button"
            className={`decision-row${row.kararId !== null && row.kararId === shownId ? " decision-row-shown" : ""}`}
            onClick={() => onOpen(row)}
          >
            <span className="decision-row-citation">{row.citation}</span>
            {row.excerpt && <span className="decision-row-excerpt">{row.excerpt}</span>}
            {row.keywords.length > 0 && (
              <span className="decision-row-keywords">
                {row.keywords.slice(0, 5).map((word, index) => (
                  <span key={index} className="decision-keyword">
                    {word}
                  </span>
                ))}
              </span>
            )}
          </button>
        </li>
      ))}
    </ul>
  );
}
