import { useEffect, useRef, useState, type KeyboardEvent } from "react";
import * as core from "../bridge/commands";
import type { CalendarEvent } from "../bridge/types";
import { useLatestAnswer } from "../hooks/useLatestAnswer";
import { errorText } from "../text/errorText";
import { upperTr } from "../text/turkish";
import { Button } from "../widgets/Button";
import {
  clockText,
  dayLabel,
  dayText,
  eventFromForm,
  eventMoment,
  eventsByDay,
  formFromEvent,
  monthGrid,
  monthRange,
  monthTitle,
  newForm,
  sameDay,
  type EventForm,
} from "./calendar/calendarDates";
import { EventEditor } from "./calendar/EventEditor";
import { SignInInvite } from "./SignInInvite";
import { CalendarIcon, ChevronLeftIcon, ChevronRightIcon } from "../widgets/icons";
import "./calendar/calendar.css";

export interface CalendarViewProps {
  signedIn: boolean;
  onSignIn?: () => void;
}

/** The "takvim" view: the account's calendar as a month of six weeks. */
export function CalendarView({ signedIn, onSignIn }: CalendarViewProps) {
  if (!signedIn) {
    return (
      <SignInInvite
        icon={CalendarIcon}
        label="Takvim"
        line="Takvim Mirvak hesabınızla eşitlenir"
        onSignIn={onSignIn}
      />
    );
  }
  return <MonthCalendar />;
}

const WEEK_DAYS = ["Pzt", "Sal", "Çar", "Per", "Cum", "Cmt", "Paz"];
const SHOWN_PER_DAY = 3;

const todayMidnight = () => {
  const now = new Date();
  return new Date(now.getFullYear(), now.getMonth(), now.getDate());
};

/** A load of a month's events; every request is a new object, so asking again loads again. */
interface MonthRequest {
  month: Date;
}

function MonthCalendar() {
  const [request, setRequest] = useState<MonthRequest>(() => ({ month: todayMidnight() }));
  // The request whose answer is on screen: loading until it is the latest one.
  const [answered, setAnswered] = useState<MonthRequest | null>(null);
  const [events, setEvents] = useState<CalendarEvent[]>([]);
  const [error, setError] = useState<string | null>(null);
  const [form, setForm] = useState<EventForm | null>(null);
  // The last failure while the editor is open, repeated inside it above the dimmed view.
  const [formError, setFormError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  // Set before the first await, so a second Enter while saving finds it at once.
  const busyNow = useRef(false);
  // A month left quickly never overwrites the one on screen.
  const months = useLatestAnswer();
  const shown = request.month;
  const loading = answered !== request;

  useEffect(() => {
    const range = monthRange(request.month);
    void months.run(
      () => core.calendarEvents(range.start, range.end),
      (answer) => {
        setEvents(Array.isArray(answer) ? answer : []);
        setError(null);
        setAnswered(request);
      },
      (failure) => {
        setError(errorText(failure));
        setAnswered(request);
      },
    );
  }, [request, months]);

  const showMonth = (year: number, month: number) => setRequest({ month: new Date(year, month, 1) });
  const reload = () => setRequest(({ month }) => ({ month }));

  const open = (next: EventForm) => {
    setFormError(null);
    setForm(next);
  };
  const fail = (failure: unknown) => {
    setError(errorText(failure));
    setFormError(errorText(failure));
  };

  const finish = async (action: () => Promise<unknown>) => {
    busyNow.current = true;
    setBusy(true);
    try {
      await action();
      setForm(null);
      reload();
    } catch (failure) {
      fail(failure);
    }
    busyNow.current = false;
    setBusy(false);
  };

  const save = () => {
    if (!form || form.title.trim() === "" || busyNow.current) return;
    let event: CalendarEvent;
    try {
      event = eventFromForm(form);
    } catch (failure) {
      fail(failure);
      return;
    }
    void finish(() => core.calendarSave(form.id, event));
  };

  const remove = () => {
    if (!form || form.id === null || busyNow.current) return;
    const id = form.id;
    void finish(() => core.calendarDelete(id));
  };

  const cells = monthGrid(shown);
  const placed = eventsByDay(events);
  const today = new Date();

  return (
    <section className="calendar-view" aria-label="Takvim">
      <header className="calendar-head">
        <h1 className="calendar-title">{monthTitle(shown)}</h1>
        <Button onClick={() => setRequest({ month: todayMidnight() })}>Bugün</Button>
        <button
          type="button"
          className="calendar-step"
          aria-label="Önceki ay"
          onClick={() => showMonth(shown.getFullYear(), shown.getMonth() - 1)}
        >
          <ChevronLeftIcon size={16} />
        </button>
        <button
          type="button"
          className="calendar-step"
          aria-label="Sonraki ay"
          onClick={() => showMonth(shown.getFullYear(), shown.getMonth() + 1)}
        >
          <ChevronRightIcon size={16} />
        </button>
        {loading && <span className="calendar-loading">Yükleniyor…</span>}
        <span className="calendar-spacer" />
        <Button variant="primary" onClick={() => open(newForm(todayMidnight()))}>
          Yeni olay
        </Button>
      </header>
      {error && (
        <p className="remote-error calendar-error" role="alert">
          {error}
        </p>
      )}
      <div className="calendar-week" aria-hidden="true">
        {WEEK_DAYS.map((name) => (
          <span key={name}>{upperTr(name)}</span>
        ))}
      </div>
      <div className="calendar-grid" aria-busy={loading}>
        {cells.map((day) => (
          <DayCell
            key={dayText(day)}
            day={day}
            inMonth={day.getMonth() === shown.getMonth()}
            isToday={sameDay(day, today)}
            events={placed.get(dayText(day)) ?? []}
            onNew={() => open(newForm(day))}
            onOpen={(event) => open(formFromEvent(event))}
          />
        ))}
      </div>
      {form && (
        <EventEditor
          form={form}
          busy={busy}
          error={formError}
          onChange={setForm}
          onSave={save}
          onDelete={remove}
          onClose={() => setForm(null)}
        />
      )}
    </section>
  );
}

interface DayCellProps {
  day: Date;
  inMonth: boolean;
  isToday: boolean;
  events: CalendarEvent[];
  onNew(): void;
  onOpen(event: CalendarEvent): void;
}

function DayCell({ day, inMonth, isToday, events, onNew, onOpen }: DayCellProps) {
  const onKey = (key: KeyboardEvent) => {
    if (key.key === "Enter" && key.target === key.currentTarget) onNew();
  };
  const hidden = events.length - SHOWN_PER_DAY;
  return (
    <div
      role="button"
      tabIndex={0}
      aria-label={dayLabel(day)}
      className={`calendar-cell${inMonth ? "" : " calendar-cell-outside"}`}
      onClick={onNew}
      onKeyDown={onKey}
    >
      <span className={`calendar-day${isToday ? " calendar-day-today" : ""}`}>{day.getDate()}</span>
      {events.slice(0, SHOWN_PER_DAY).map((event, at) => {
        const start = eventMoment(event.startDate);
        const title = event.title ?? "";
        return (
          <button
            key={`${event.id ?? "-"}-${at}`}
            type="button"
            className="calendar-event"
            onClick={(click) => {
              click.stopPropagation();
              onOpen(event);
            }}
            onKeyDown={(key) => key.stopPropagation()}
          >
            {event.isAllDay || !start ? title : `${clockText(start)} ${title}`}
          </button>
        );
      })}
      {hidden > 0 && <span className="calendar-more">+{hidden} daha</span>}
    </div>
  );
}
